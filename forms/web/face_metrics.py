# Writes the page's face's metrics as a C++ header, read from the face file
# at build time: the program lays its texts out from them, so that every
# browser engine puts every text in the same place, whatever its own canvas
# measures.
#   python3 face_metrics.py FACE.ttf OUTPUT.h
import sys

from fontTools.ttLib import TTFont

face_file, output = sys.argv[1], sys.argv[2]
face = TTFont(face_file)
units = face["head"].unitsPerEm
hhea = face["hhea"]
# The marks and other glyphs that take no room have no advance of their own;
# every glyph that does must take the same, or the table's columns drift.
advances = sorted({advance for advance, _ in face["hmtx"].metrics.values() if advance > 0})
if len(advances) != 1:
    sys.exit(f"{face_file}: not one advance for every glyph: {advances[:8]}")

with open(output, "w", encoding="utf-8") as header:
    header.write(f"""// Written by forms/web/face_metrics.py from {face_file}: do not edit.
#pragma once

namespace forms::web {{

// The page's own face, in its design units: every glyph's advance, and the
// line's ascent above the baseline and descent below it.
inline constexpr double kFaceUnitsPerEm = {units};
inline constexpr double kFaceAdvance = {advances[0]};
inline constexpr double kFaceAscent = {hhea.ascent};
inline constexpr double kFaceDescent = {-hhea.descent};

}}  // namespace forms::web
""")
