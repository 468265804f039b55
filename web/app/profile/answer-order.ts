/**
 * Keeps the newest profile answer on screen. Each request takes a ticket when it is sent; an
 * answer is applied only when no answer to a later request has been applied already, so a slow
 * early answer never undoes a newer change.
 */
export class AnswerOrder {
  private issued = 0;
  private applied = 0;

  take(): number {
    this.issued += 1;
    return this.issued;
  }

  /** Whether the answer to `ticket` may be applied; if so, it becomes the newest applied. */
  accept(ticket: number): boolean {
    if (ticket < this.applied) return false;
    this.applied = ticket;
    return true;
  }
}
