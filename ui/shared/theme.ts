// Light or dark for the main window: follows settings.theme, and the system
// appearance while the setting is "system". The popover never calls this; its
// tokens follow the system appearance through a media query alone.
export type ThemeSetting = 'system' | 'light' | 'dark';

const DARK_QUERY = '(prefers-color-scheme: dark)';

let setting: ThemeSetting = 'system';
let query: MediaQueryList | null = null;

function isThemeSetting(value: unknown): value is ThemeSetting {
  return value === 'system' || value === 'light' || value === 'dark';
}

function render(): void {
  const systemDark = query?.matches ?? false;
  const dark = setting === 'dark' || (setting === 'system' && systemDark);
  document.documentElement.setAttribute('data-theme', dark ? 'dark' : 'light');
}

/** Applies a theme setting; unknown values count as "system". */
export function applyTheme(theme: ThemeSetting | string): void {
  setting = isThemeSetting(theme) ? theme : 'system';
  if (!query && typeof window.matchMedia === 'function') {
    query = window.matchMedia(DARK_QUERY);
    // Registered once and kept for the life of the page.
    query.addEventListener('change', render);
  }
  render();
}
