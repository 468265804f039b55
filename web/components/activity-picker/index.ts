export {
  ActivityPicker,
  pickerOptions,
  type ActivityPickerProps,
  type PickerActivity,
} from './activity-picker';
