// The icon drawings, on a 24 x 24 grid. Each is a list of SVG path data;
// `filled` drawings are painted with the text colour instead of stroked.
export type IconName =
  | 'gear'
  | 'pencil'
  | 'trash'
  | 'star'
  | 'starFilled'
  | 'plus'
  | 'chevronDown'
  | 'sun'
  | 'share';

export interface IconDrawing {
  paths: string[];
  circles?: { cx: number; cy: number; r: number }[];
  filled?: boolean;
}

const STAR = 'M12 3.1L14.47 9.2L21.04 9.66L15.99 13.9L17.58 20.29L12 16.8L6.42 20.29L8.01 13.9L2.96 9.66L9.53 9.2Z';

export const ICONS: Record<IconName, IconDrawing> = {
  // A cog of eight teeth around a small circle.
  gear: {
    paths: [
      'M19.2 9.58L21.81 10.05L21.81 13.95L19.2 14.42L18.81 15.38L20.31 17.56L17.56 20.31L15.38 18.81L14.42 19.2L13.95 21.81L10.05 21.81L9.58 19.2L8.62 18.81L6.44 20.31L3.69 17.56L5.19 15.38L4.8 14.42L2.19 13.95L2.19 10.05L4.8 9.58L5.19 8.62L3.69 6.44L6.44 3.69L8.62 5.19L9.58 4.8L10.05 2.19L13.95 2.19L14.42 4.8L15.38 5.19L17.56 3.69L20.31 6.44L18.81 8.62Z',
    ],
    circles: [{ cx: 12, cy: 12, r: 3 }],
  },
  // A pencil slanting up to the right, with its tip at the bottom left.
  pencil: {
    paths: ['M4 20l1.2-4.6L15.8 4.8a2 2 0 0 1 2.8 0l.6.6a2 2 0 0 1 0 2.8L8.6 18.8Z', 'M14 6.6l3.4 3.4'],
  },
  // A bin with lid and handle.
  trash: {
    paths: ['M4 7h16', 'M9.5 7V4.5h5V7', 'M6.5 7l1 13h9l1-13', 'M10.5 11v5.5', 'M13.5 11v5.5'],
  },
  star: { paths: [STAR] },
  starFilled: { paths: [STAR], filled: true },
  plus: { paths: ['M12 5v14', 'M5 12h14'] },
  chevronDown: { paths: ['M6 9l6 6 6-6'] },
  // A circle with eight short rays.
  sun: {
    paths: [
      'M19 12L21.5 12M16.95 16.95L18.72 18.72M12 19L12 21.5M7.05 16.95L5.28 18.72M5 12L2.5 12M7.05 7.05L5.28 5.28M12 5L12 2.5M16.95 7.05L18.72 5.28',
    ],
    circles: [{ cx: 12, cy: 12, r: 4 }],
  },
  // An arrow rising out of an open tray.
  share: {
    paths: ['M12 15V3.5', 'M7.5 8L12 3.5 16.5 8', 'M5 12.5V19a2 2 0 0 0 2 2h10a2 2 0 0 0 2-2v-6.5'],
  },
};
