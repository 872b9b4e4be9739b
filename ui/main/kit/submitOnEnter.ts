// Enter in an editor field submits even while the preview of the last
// keystroke is still on its way (the disabled submit button would otherwise
// swallow the key); the editor's submit handler checks the draft again
// before saving.
export function submitOnEnter(submit: () => void): (e: KeyboardEvent) => void {
  return (e) => {
    const t = e.target;
    if (e.key !== 'Enter' || e.isComposing || !(t instanceof HTMLInputElement)) return;
    if (t.type === 'checkbox' || t.type === 'radio' || t.type === 'button') return;
    e.preventDefault();
    submit();
  };
}
