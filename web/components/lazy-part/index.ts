export {
  lazyPart,
  prefetchWhenIdle,
  PREFETCH_TIMEOUT_MS,
  useLazyPart,
  usePrefetchWhenIdle,
  type LazyPart,
} from './lazy-part';
