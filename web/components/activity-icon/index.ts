export { ActivityIcon, type ActivityIconProps, type ActivityIconView } from './activity-icon';
export { FLAG_CODES } from './flag-codes';
export {
  ACTIVITY_COLORS,
  DEFAULT_ACTIVITY_COLOR,
  ICON_PREFIX,
  SPECIAL_FLAGS,
  flagEmojiOf,
  getActivityColor,
  getActivityIcon,
  getFlagCode,
  hasBundledFlag,
  iconKeyOf,
  isFlagEmoji,
  isSpecialFlag,
  type SpecialFlag,
} from './icon-values';
