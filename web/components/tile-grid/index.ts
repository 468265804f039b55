export { ActivityTileGrid, type ActivityTileGridProps } from './activity-tile-grid';
