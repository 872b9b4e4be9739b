// Shapes of the update state's C++ view model, field for field as the
// structs of src/app/update/update_view.hpp declare them.

export type UpdateStatus = 'idle' | 'checking' | 'available' | 'current' | 'installing' | 'error';

export interface UpdateHeaderButton {
  visible: boolean;
  text: string;
  disabled: boolean;
}

export interface UpdateRow {
  title: string;
  status: string;
  statusTone: 'muted' | 'error';
  detail: string;
  button: string;
  action: 'check' | 'install';
  buttonDisabled: boolean;
}

export interface UpdateView {
  status: UpdateStatus;
  version: string | null;
  header: UpdateHeaderButton;
  row: UpdateRow;
}
