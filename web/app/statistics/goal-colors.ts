/** The history's judgement colours: met, not met, and the goal line of minimum and maximum. */
export const GOAL_GREEN = '#22c55e';
export const GOAL_RED = '#ef4444';
export const GOAL_AMBER = '#f59e0b';
