// Machines with other fonts, for the browser to run on: each a fontconfig file
// that names the only font folders the browser sees, with the machine's own
// rules and a cache of its own, so that nothing is installed for it. The font
// packages come unpacked (scripts/web-test.sh downloads them, never installs
// them); the "Lucida Console" faces are copies of other fonts with that name
// written into them.
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

export const FONT_PACKAGES = ['fonts-noto-mono', 'fonts-liberation2', 'fonts-noto-core'];
const DEJAVU = '/usr/share/fonts/truetype/dejavu';

const xml = (text) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/"/g, '&quot;');

// The folder of fonts that the unpacked package `name` brings.
function packageFonts(root, name) {
  const dir = join(root ?? '', name, 'usr/share/fonts');
  if (!root || !existsSync(dir)) {
    throw new Error(`${name} is not unpacked in MINDPEEK_FONT_PACKAGES (${root}); scripts/web-test.sh unpacks it`);
  }
  return dir;
}

// A copy of the font `file` whose own names (family, full name, PostScript
// name) are `family`: what a machine's real face of that name is to every
// engine, whichever way it reads a face's names.
const RENAME = `
import sys
from fontTools.ttLib import TTFont
face = TTFont(sys.argv[1])
family = sys.argv[3]
names = {1: family, 4: family, 6: family.replace(" ", ""), 16: family}
face["name"].names = [n for n in face["name"].names if n.nameID not in (*names, 17, 21, 22)]
for name_id, text in names.items():
    face["name"].setName(text, name_id, 3, 1, 0x409)
    face["name"].setName(text, name_id, 1, 0, 0)
face.save(sys.argv[2])
`;

// Writes WORK/NAME/fonts.conf: the folders `dirs`, and the fonts of
// `renamed` (a file to copy, and the family to give it).
function config(work, name, dirs, renamed = []) {
  const home = join(work, name);
  const own = join(home, 'fonts');
  mkdirSync(own, { recursive: true });
  renamed.forEach(({ file, family }, k) => {
    execFileSync('/usr/bin/python3', ['-c', RENAME, file, join(own, `renamed-${k}.ttf`), family], { stdio: 'pipe' });
  });
  const rules = [];
  const file = join(home, 'fonts.conf');
  writeFileSync(file, `<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
${[...dirs, own].map((dir) => `  <dir>${xml(dir)}</dir>`).join('\n')}
${rules.join('\n')}
  <include ignore_missing="yes">/etc/fonts/conf.d</include>
  <cachedir>${xml(join(home, 'cache'))}</cachedir>
</fontconfig>
`);
  return file;
}

// The machines, each with the face the page must draw in: the copy of DejaVu
// Sans Mono that comes with it, or the machine's own Lucida Console where that
// is monospaced with Cyrillic. `lucida: null` is this machine as it is, which
// may have one.
export function fontSetups(work, packages) {
  const noto = packageFonts(packages, 'fonts-noto-mono');
  const notoMono = join(noto, 'truetype/noto/NotoSansMono-Regular.ttf');
  // Noto Sans Mono cut to Latin: a monospaced face without Cyrillic.
  const latin = join(work, 'NotoSansMono-Latin.ttf');
  execFileSync('pyftsubset', [notoMono, '--unicodes=U+0020-007E', `--output-file=${latin}`], { stdio: 'pipe' });
  const lucida = (file) => [{ file, family: 'Lucida Console' }];
  return [
    { name: "this machine's own fonts", fontconfig: null, lucida: null },
    { name: 'a fresh Debian 12: fonts-dejavu-core only', fontconfig: config(work, 'fresh', [DEJAVU]), lucida: false },
    { name: 'a machine with fonts-noto-mono', fontconfig: config(work, 'noto-mono', [DEJAVU, noto]), lucida: false },
    {
      name: `a machine with ${FONT_PACKAGES.join(', ')}`,
      fontconfig: config(work, 'many', [DEJAVU, ...FONT_PACKAGES.map((p) => packageFonts(packages, p))]),
      lucida: false,
    },
    {
      name: 'a machine whose Lucida Console is monospaced, with Cyrillic',
      fontconfig: config(work, 'lucida', [DEJAVU, noto], lucida(notoMono)),
      lucida: true,
    },
    {
      name: 'a machine whose Lucida Console is proportional',
      fontconfig: config(work, 'lucida-proportional', [DEJAVU], lucida(join(DEJAVU, 'DejaVuSans.ttf'))),
      lucida: false,
    },
    {
      name: 'a machine whose Lucida Console has no Cyrillic',
      fontconfig: config(work, 'lucida-latin', [DEJAVU], lucida(latin)),
      lucida: false,
    },
  ];
}
