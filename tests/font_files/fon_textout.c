/* Draws every code 32..255 of narrowfont with GDI, as a Windows application does, at each size
 * of the .fon file, and writes what it drew for the test to compare with the glyphs:
 *
 *   fon_textout.exe FONT.fon OUTPUT
 *
 * The font is added for this process alone (FR_PRIVATE), so nothing is left installed. OUTPUT
 * gets the file's version as its properties show it, the faces GDI enumerates of the family,
 * then for each pixel height of the font (8, 16) the face and metrics GDI reports and the
 * picture: seven lines of 32 codes, each line one TextOutA call, black on white in a 32-bit DIB
 * section, '#' for ink and '.' for paper. Exits 1 with a message on stderr where Windows fails. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

static const int kHeights[] = {8, 16};
enum { kCodesPerLine = 32, kLines = 7, kFirstCode = 32 };

static int Fail(const char* what) {
  fprintf(stderr, "fon_textout: %s failed (error %lu)\n", what, GetLastError());
  return 1;
}

static int DrawStrike(FILE* out, int height) {
  const int width = kCodesPerLine * height; /* room for glyphs twice too wide */
  const int rows = kLines * height;
  BITMAPINFO info;
  memset(&info, 0, sizeof info);
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -rows; /* top-down */
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = NULL;
  HDC dc = CreateCompatibleDC(NULL);
  if (dc == NULL) return Fail("CreateCompatibleDC");
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, NULL, 0);
  if (bitmap == NULL || bits == NULL) return Fail("CreateDIBSection");
  HFONT font = CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, OEM_CHARSET,
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, NONANTIALIASED_QUALITY,
                           FIXED_PITCH | FF_MODERN, "narrowfont");
  if (font == NULL) return Fail("CreateFontA");
  HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
  HGDIOBJ old_font = SelectObject(dc, font);
  if (!PatBlt(dc, 0, 0, width, rows, WHITENESS)) return Fail("PatBlt");
  SetTextColor(dc, RGB(0, 0, 0));
  SetBkColor(dc, RGB(255, 255, 255));
  SetBkMode(dc, OPAQUE);
  SetTextAlign(dc, TA_TOP | TA_LEFT | TA_NOUPDATECP);

  char face[LF_FACESIZE] = "";
  TEXTMETRICA metrics;
  if (GetTextFaceA(dc, sizeof face, face) == 0) return Fail("GetTextFaceA");
  if (!GetTextMetricsA(dc, &metrics)) return Fail("GetTextMetricsA");
  char line[kCodesPerLine];
  for (int i = 0; i < kCodesPerLine; ++i) line[i] = (char)(kFirstCode + i);
  SIZE extent;
  if (!GetTextExtentPoint32A(dc, line, kCodesPerLine, &extent)) {
    return Fail("GetTextExtentPoint32A");
  }
  fprintf(out, "strike %d\n", height);
  fprintf(out, "face %s\n", face);
  fprintf(out,
          "metrics height %ld ascent %ld descent %ld internal %ld external %ld average %ld "
          "maximum %ld weight %ld charset %d first %d last %d default %d break %d "
          "pitch_and_family %d\n",
          metrics.tmHeight, metrics.tmAscent, metrics.tmDescent, metrics.tmInternalLeading,
          metrics.tmExternalLeading, metrics.tmAveCharWidth, metrics.tmMaxCharWidth,
          metrics.tmWeight, metrics.tmCharSet, (unsigned char)metrics.tmFirstChar,
          (unsigned char)metrics.tmLastChar, (unsigned char)metrics.tmDefaultChar,
          (unsigned char)metrics.tmBreakChar, metrics.tmPitchAndFamily);
  fprintf(out, "extent %ld %ld\n", extent.cx, extent.cy);

  for (int text_line = 0; text_line < kLines; ++text_line) {
    for (int i = 0; i < kCodesPerLine; ++i) {
      line[i] = (char)(kFirstCode + text_line * kCodesPerLine + i);
    }
    if (!TextOutA(dc, 0, text_line * height, line, kCodesPerLine)) return Fail("TextOutA");
  }
  GdiFlush();
  fprintf(out, "picture %d %d\n", width, rows);
  const DWORD* pixels = (const DWORD*)bits;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < width; ++x) {
      fputc((pixels[y * width + x] & 0xFFFFFF) == 0xFFFFFF ? '.' : '#', out);
    }
    fputc('\n', out);
  }
  SelectObject(dc, old_font);
  SelectObject(dc, old_bitmap);
  DeleteObject(font);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return 0;
}

/* What a font dialog lists of the family: each face GDI enumerates, with its type and size. */
static int CALLBACK ListFace(const LOGFONTA* face, const TEXTMETRICA* metrics, DWORD type,
                             LPARAM out) {
  fprintf((FILE*)out, "listed %s raster %d height %ld charset %d pitch_and_family %d\n",
          face->lfFaceName, (type & RASTER_FONTTYPE) != 0, metrics->tmHeight, face->lfCharSet,
          face->lfPitchAndFamily);
  return 1;
}

static int ListFamily(FILE* out) {
  HDC dc = CreateCompatibleDC(NULL);
  if (dc == NULL) return Fail("CreateCompatibleDC");
  LOGFONTA wanted;
  memset(&wanted, 0, sizeof wanted);
  wanted.lfCharSet = DEFAULT_CHARSET; /* every character set the family has */
  strcpy(wanted.lfFaceName, "narrowfont");
  EnumFontFamiliesExA(dc, &wanted, ListFace, (LPARAM)out, 0);
  DeleteDC(dc);
  return 0;
}

/* The version resource as Windows reads it for a file's properties. */
static int WriteVersion(FILE* out, const char* path) {
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(path, &ignored);
  if (size == 0) return Fail("GetFileVersionInfoSizeA");
  static char info[65536];
  if (size > sizeof info || !GetFileVersionInfoA(path, 0, size, info)) {
    return Fail("GetFileVersionInfoA");
  }
  VS_FIXEDFILEINFO* fixed = NULL;
  UINT length = 0;
  if (!VerQueryValueA(info, "\\", (void**)&fixed, &length) || length < sizeof *fixed) {
    return Fail("VerQueryValueA of the fixed version");
  }
  fprintf(out, "version %lu.%lu.%lu.%lu type %lu subtype %lu\n", fixed->dwFileVersionMS >> 16,
          fixed->dwFileVersionMS & 0xFFFF, fixed->dwFileVersionLS >> 16,
          fixed->dwFileVersionLS & 0xFFFF, fixed->dwFileType, fixed->dwFileSubtype);
  static const char* const kNames[] = {"FileVersion", "ProductName", "LegalCopyright"};
  for (size_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i) {
    char query[64];
    char* text = NULL;
    snprintf(query, sizeof query, "\\StringFileInfo\\040904E4\\%s", kNames[i]);
    if (!VerQueryValueA(info, query, (void**)&text, &length)) return Fail(query);
    fprintf(out, "%s %s\n", kNames[i], text);
  }
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fputs("usage: fon_textout.exe FONT.fon OUTPUT\n", stderr);
    return 2;
  }
  char path[MAX_PATH];
  if (GetFullPathNameA(argv[1], sizeof path, path, NULL) == 0) return Fail("GetFullPathNameA");
  const int added = AddFontResourceExA(path, FR_PRIVATE, 0);
  /* Binary, so the lines end as the test reads them, without a carriage return. */
  FILE* out = fopen(argv[2], "wb");
  if (out == NULL) return Fail("opening the output");
  fprintf(out, "added %d\n", added);
  if (WriteVersion(out, path) != 0) return 1;
  if (ListFamily(out) != 0) return 1;
  for (size_t i = 0; i < sizeof kHeights / sizeof kHeights[0]; ++i) {
    if (DrawStrike(out, kHeights[i]) != 0) return 1;
  }
  if (!RemoveFontResourceExA(path, FR_PRIVATE, 0)) return Fail("RemoveFontResourceExA");
  if (fclose(out) != 0) return Fail("writing the output");
  return 0;
}
