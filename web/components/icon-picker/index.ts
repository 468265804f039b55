export { LazyIconPicker as IconPicker, loadIconPicker } from './lazy-icon-picker';
export type { IconPickerProps } from './icon-picker';
