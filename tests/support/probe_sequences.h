// The short call sequences on a memory recording whose bytes the real GDI
// recorded once (tests/platform/golden, written by tests/windows/gdi_probe
// under Wine) and our recorder must repeat: one list for the probe, which
// writes each as NAME.hex with a comment line per call, and for the native
// golden test, which compares its bytes with that file.  With either the
// platform layer or the Windows headers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include "zepgdi.h"
#endif

#include "metafile_bytes.h"
#include "probe_font.h"

namespace zepprobe {

using Bytes = std::vector<uint8_t>;

// What a sequence says it did, a line per call, and the objects it leaves
// selected for deletion once the recording is closed.
struct Notes {
  std::vector<std::string> lines;
  // Filled by a draw callback with objects that are still selected at its end. recordMemory
  // deletes them after it has read the bytes, so their deletion can't add a record.
  std::vector<HGDIOBJ> deleteAfterClose;
  void add(const std::string& line) { lines.push_back(line); }
};

// One row of the table that sequences() returns. The row owns nothing: both strings are literals
// and record is a plain function pointer, so a lambda put there can't capture. What it has to
// report goes out through Notes.
struct Sequence {
  const char* name;  // the golden file is NAME.hex
  const char* why;
  // Empty can't be mistaken for a recording without calls, which still has an 18-byte header and a
  // 6-byte EOF record. It stands for a failed create, close or copy; a drawing call that returns 0
  // shows only in the notes.
  Bytes (*record)(Notes&);  // the recording's bytes; empty when a call failed
};

// Fixed width, so notes line up and compare as text: 0xABCDEF gives 0x00ABCDEF. The text takes 10
// characters and a NUL, within the 16 of the buffer. The cast matches the l in the format,
// whatever type uint32_t is.
inline std::string hex32(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08lX", static_cast<unsigned long>(v));
  return buf;
}

// Names a returned handle by what it is, since handle values differ per run.
inline std::string nameHandle(HGDIOBJ h,
                              const std::vector<std::pair<HGDIOBJ, std::string>>& known) {
  // HGDIOBJ{} is the null handle whether the type is a pointer or a number, which a comparison
  // with nullptr would not cover.
  if (h == HGDIOBJ{}) return "NULL";
  // The first match wins, so if two entries held the same handle value the earlier name would be
  // reported.
  for (const auto& k : known)
    if (k.first == h) return k.second;
  // Reached for a valid handle that the caller did not list. The text stays the same from run to
  // run, where a printed value would not.
  return "another handle";
}

// GetStockObject gives the same handle each time within a process, so a handle that SelectObject
// returns can be matched by value. Callers append the objects they create to their own copy of the
// list.
inline std::vector<std::pair<HGDIOBJ, std::string>> stockNames() {
  return {
      {GetStockObject(WHITE_BRUSH), "GetStockObject(WHITE_BRUSH)"},
      {GetStockObject(BLACK_BRUSH), "GetStockObject(BLACK_BRUSH)"},
      {GetStockObject(NULL_BRUSH), "GetStockObject(NULL_BRUSH)"},
      {GetStockObject(BLACK_PEN), "GetStockObject(BLACK_PEN)"},
      {GetStockObject(NULL_PEN), "GetStockObject(NULL_PEN)"},
      {GetStockObject(SYSTEM_FONT), "GetStockObject(SYSTEM_FONT)"},
      {GetStockObject(DEVICE_DEFAULT_FONT), "GetStockObject(DEVICE_DEFAULT_FONT)"},
  };
}

// GDI ignores lbHatch for a solid brush, but it is set so that no field is left indeterminate. A
// COLORREF has red in its low byte: 0x00112233 is red 0x33, green 0x22, blue 0x11.
inline LOGBRUSH solidBrush(COLORREF colour) {
  LOGBRUSH lb;
  lb.lbStyle = BS_SOLID;
  lb.lbColor = colour;
  lb.lbHatch = 0;
  return lb;
}

// One memory recording: draw makes the calls and notes each; the closed
// metafile's bytes.
template <typename Draw>
Bytes recordMemory(Notes& c, Draw draw) {
  // This note comes before the call, so a creation that fails still leaves a line saying what was
  // tried.
  c.add("HDC dc = CreateMetaFileA(NULL);");
  HDC dc = CreateMetaFileA(nullptr);
  // Nothing has been drawn yet, so there is nothing to close or delete.
  if (dc == HDC{}) return {};
  draw(dc, c);
  // Closing ends the device context as well: dc must not be used after this line, and what draw
  // left selected is free to be deleted.
  HMETAFILE mf = CloseMetaFile(dc);
  c.add("HMETAFILE mf = CloseMetaFile(dc);");
  c.add("GetMetaFileBitsEx(mf, size, bytes);");
  // The bytes are copied out here because the next step destroys the metafile they come from.
  Bytes bytes = mf == HMETAFILE{} ? Bytes() : zeptest::metafileBytes(mf);
  DeleteMetaFile(mf);
  // Deleting these inside draw would be a different sequence, the one delete_selected records. The
  // list is cleared afterwards so that a second recording with the same Notes does not delete the
  // handles again.
  for (HGDIOBJ obj : c.deleteAfterClose) DeleteObject(obj);
  c.deleteAfterClose.clear();
  return bytes;
}

// Selects the font, then the system font, deletes the font and closes.
inline Bytes fontSequence(Notes& notes, const LOGFONTA& lf, const std::string& describe) {
  // Capturing by reference is enough, since recordMemory runs the callback before it returns. A
  // temporary LOGFONTA passed by a caller lives until that whole call has ended.
  return recordMemory(notes, [&](HDC dc, Notes& c) {
    // The field values go first, because the notes that follow speak only of &lf.
    c.add(describe);
    HFONT font = CreateFontIndirectA(&lf);
    c.add("HFONT font = CreateFontIndirectA(&lf);");
    SelectObject(dc, font);
    c.add("SelectObject(dc, font);");
    // Another font has to take its place before the deletion, or the font would still be selected
    // when DeleteObject runs. The two cases record differently, as delete_selected and
    // delete_unselected show for a brush.
    SelectObject(dc, GetStockObject(SYSTEM_FONT));
    c.add("SelectObject(dc, GetStockObject(SYSTEM_FONT));");
    DeleteObject(font);
    c.add("DeleteObject(font);");
  });
}

// A hand-written copy of the values in probeFont, to be changed together with them. lfHeight and
// lfFaceName have no value here because each caller appends its own.
inline const char* const kFontFields =
    "lf = {lfHeight, lfWidth 7, lfEscapement 2700, lfOrientation 900, lfWeight 700, lfItalic 1, "
    "lfUnderline 0, lfStrikeOut 1, lfCharSet 2, lfOutPrecision 3, lfClipPrecision 4, "
    "lfQuality 5, lfPitchAndFamily 0x22, lfFaceName}";

// A face name of length characters 'A'+(i%26), then NUL up to byte 31.
inline Bytes faceOfLength(Notes& notes, int length) {
  // probeFont leaves the face all zeros, so whatever the loop does not write is already NUL. The
  // length must stay below LF_FACESIZE (32) to keep a terminator: 31 fills bytes 0 to 30, ending
  // in 'E' since 30 % 26 is 4, and leaves byte 31 as NUL.
  LOGFONTA lf = zeptest::probeFont(353);
  for (int i = 0; i < length; ++i) lf.lfFaceName[i] = static_cast<char>('A' + i % 26);
  const std::string n = std::to_string(length);
  return fontSequence(notes, lf,
                      std::string(kFontFields) + "; lfHeight 353, lfFaceName " + n +
                          " bytes 'A'+(i%26) for i=0.." + std::to_string(length - 1) +
                          ", then NUL up to byte 31");
}

// Built on the first call and kept for the rest of the program, so references to it stay valid.
// Names must be unique, since each is a file name. A note is separate text beside its call and
// nothing checks that they agree: change both together, and record the golden file again when the
// calls change.
inline const std::vector<Sequence>& sequences() {
  static const std::vector<Sequence> all = {
      {"empty", "header and META_EOF only; mtMaxRecord is the EOF's 3 words",
       [](Notes& n) { return recordMemory(n, [](HDC, Notes&) {}); }},
      {"rectangle", "bottom, right, top, left",
       [](Notes& n) {
         return recordMemory(n, [](HDC dc, Notes& c) {
           // The four values differ, so a swapped pair shows in the bytes. In the row's order the
           // parameter words are 0xFE70 (-400), 0x012C (300), 0x0014 (20) and 0x000A (10).
           BOOL ok = Rectangle(dc, 10, 20, 300, -400);
           c.add("Rectangle(dc, 10, 20, 300, -400);  // returned " + std::to_string(ok));
         });
       }},
      {"rectangle_40000", "a coordinate beyond 16 bits keeps its low 16 bits",
       [](Notes& n) {
         return recordMemory(n, [](HDC dc, Notes& c) {
           // 40000 is 0x9C40, which still fits 16 bits unsigned but reads back as -25536 when the
           // word is taken as signed.
           BOOL ok = Rectangle(dc, 10, 20, 40000, -400);
           c.add("Rectangle(dc, 10, 20, 40000, -400);  // returned " + std::to_string(ok));
         });
       }},
      {"pen_brush_reselect", "first selection writes the create record, a second only the select",
       [](Notes& n) {
         return recordMemory(n, [](HDC dc, Notes& c) {
           auto known = stockNames();
           HPEN pen = CreatePen(PS_INSIDEFRAME, 1, RGB(1, 2, 3));
           c.add("HPEN pen = CreatePen(PS_INSIDEFRAME, 1, RGB(1, 2, 3));");
           LOGBRUSH lb = solidBrush(0x00112233);
           HBRUSH brush = CreateBrushIndirect(&lb);
           c.add(
               "LOGBRUSH lb = {BS_SOLID, 0x00112233, 0}; HBRUSH brush = CreateBrushIndirect(&lb);");
           // Added before the selections, so that a call returning one of these two is noted by
           // name and not as another handle.
           known.push_back({pen, "pen"});
           known.push_back({brush, "brush"});
           // The SelectObject within the argument is the selection itself, made once while the
           // note is put together. Dropping the note would drop the call from the recording.
           c.add("SelectObject(dc, pen);  // returned " + nameHandle(SelectObject(dc, pen), known));
           c.add("SelectObject(dc, brush);  // returned " +
                 nameHandle(SelectObject(dc, brush), known));
           // Both objects already have slots, pen 0 and brush 1, so the selections should name 0,
           // 1, 0, 1 with only two create records among them.
           c.add("SelectObject(dc, pen);  // again; returned " +
                 nameHandle(SelectObject(dc, pen), known));
           c.add("SelectObject(dc, brush);  // again; returned " +
                 nameHandle(SelectObject(dc, brush), known));
           Rectangle(dc, 10, 20, 300, -400);
           c.add("Rectangle(dc, 10, 20, 300, -400);");
           // Still selected when the recording closes; deleted afterwards.
           c.deleteAfterClose = {pen, brush};
         });
       }},
      {"select_stock", "stock objects are recorded like any other, with their own values",
       [](Notes& n) {
         return recordMemory(n, [](HDC dc, Notes& c) {
           // The stock names suffice because this row creates nothing. Stock objects need no
           // deletion, so deleteAfterClose stays empty too.
           auto known = stockNames();
           c.add("SelectObject(dc, GetStockObject(BLACK_PEN));  // returned " +
                 nameHandle(SelectObject(dc, GetStockObject(BLACK_PEN)), known));
           c.add("SelectObject(dc, GetStockObject(BLACK_BRUSH));  // returned " +
                 nameHandle(SelectObject(dc, GetStockObject(BLACK_BRUSH)), known));
           c.add("SelectObject(dc, GetStockObject(SYSTEM_FONT));  // returned " +
                 nameHandle(SelectObject(dc, GetStockObject(SYSTEM_FONT)), known));
         });
       }},
      {"delete_selected", "deleting a selected object records nothing",
       [](Notes& n) {
         return recordMemory(n, [](HDC dc, Notes& c) {
           LOGBRUSH lb = solidBrush(0x00112233);
           HBRUSH brush = CreateBrushIndirect(&lb);
           c.add(
               "LOGBRUSH lb = {BS_SOLID, 0x00112233, 0}; HBRUSH brush = CreateBrushIndirect(&lb);");
           SelectObject(dc, brush);
           c.add("SelectObject(dc, brush);");
           // The brush is still selected here, which is the point of the row. The result is noted
           // and not assumed.
           BOOL ok = DeleteObject(brush);
           c.add("DeleteObject(brush);  // while selected; returned " + std::to_string(ok));
           // Gives the recording a record after the deletion, so a delete record written by
           // mistake would stand between the select and this one.
           Rectangle(dc, 10, 20, 300, -400);
           c.add("Rectangle(dc, 10, 20, 300, -400);");
         });
       }},
      {"delete_unselected", "deleting a held, deselected object records META_DELETEOBJECT",
       [](Notes& n) {
         return recordMemory(n, [](HDC dc, Notes& c) {
           auto known = stockNames();
           LOGBRUSH lb = solidBrush(0x00112233);
           HBRUSH brush = CreateBrushIndirect(&lb);
           known.push_back({brush, "brush"});
           c.add(
               "LOGBRUSH lb = {BS_SOLID, 0x00112233, 0}; HBRUSH brush = CreateBrushIndirect(&lb);");
           c.add("SelectObject(dc, brush);  // returned " +
                 nameHandle(SelectObject(dc, brush), known));
           // Takes the brush out of the context before it is deleted. The stock brush gets slot 1
           // while the created one still holds slot 0, so the later delete record should name 0.
           c.add("SelectObject(dc, GetStockObject(WHITE_BRUSH));  // returned " +
                 nameHandle(SelectObject(dc, GetStockObject(WHITE_BRUSH)), known));
           BOOL ok = DeleteObject(brush);
           c.add("DeleteObject(brush);  // no longer selected; returned " + std::to_string(ok));
           Rectangle(dc, 10, 20, 300, -400);
           c.add("Rectangle(dc, 10, 20, 300, -400);");
         });
       }},
      {"delete_never_selected", "an object the recording never saw leaves no trace",
       [](Notes& n) {
         return recordMemory(n, [](HDC dc, Notes& c) {
           LOGBRUSH lb = solidBrush(0x00112233);
           HBRUSH brush = CreateBrushIndirect(&lb);
           c.add(
               "LOGBRUSH lb = {BS_SOLID, 0x00112233, 0}; HBRUSH brush = CreateBrushIndirect(&lb);");
           // The brush gets no slot, because slots are given at the first selection and not at
           // creation. The bytes should therefore equal those of the rectangle row.
           BOOL ok = DeleteObject(brush);
           c.add("DeleteObject(brush);  // never selected into dc; returned " + std::to_string(ok));
           Rectangle(dc, 10, 20, 300, -400);
           c.add("Rectangle(dc, 10, 20, 300, -400);");
         });
       }},
      {"delete_reuse_slot", "a freed slot is the lowest free one and is reused; mtNoObjects 4",
       [](Notes& n) {
         return recordMemory(n, [](HDC dc, Notes& c) {
           // All three objects are made before any selection. That order does not affect the
           // slots, which follow the order of first selection.
           HPEN pen = CreatePen(PS_INSIDEFRAME, 1, RGB(1, 2, 3));
           c.add("HPEN pen = CreatePen(PS_INSIDEFRAME, 1, RGB(1, 2, 3));");
           LOGBRUSH lb = solidBrush(0x00112233);
           HBRUSH brush = CreateBrushIndirect(&lb);
           c.add(
               "LOGBRUSH lb = {BS_SOLID, 0x00112233, 0}; HBRUSH brush = CreateBrushIndirect(&lb);");
           LOGBRUSH lb2 = solidBrush(0x00445566);
           HBRUSH brush2 = CreateBrushIndirect(&lb2);
           c.add(
               "LOGBRUSH lb2 = {BS_SOLID, 0x00445566, 0}; HBRUSH brush2 = "
               "CreateBrushIndirect(&lb2);");
           // Slots from here on: pen takes 0 and brush 1.
           SelectObject(dc, pen);
           c.add("SelectObject(dc, pen);");
           SelectObject(dc, brush);
           c.add("SelectObject(dc, brush);");
           // Takes slot 2 and deselects pen, so that the next deletion frees slot 0.
           SelectObject(dc, GetStockObject(BLACK_PEN));
           c.add("SelectObject(dc, GetStockObject(BLACK_PEN));");
           DeleteObject(pen);
           c.add("DeleteObject(pen);");
           // Goes into slot 0, just freed, and not into a new slot 3. It also deselects brush,
           // which is deleted further down.
           SelectObject(dc, brush2);
           c.add("SelectObject(dc, brush2);");
           // Slots 0, 1 and 2 are all in use, so this takes slot 3 and brings the table to its
           // peak of 4. The later deletions free 1 and then 0 without lowering that count.
           SelectObject(dc, GetStockObject(WHITE_BRUSH));
           c.add("SelectObject(dc, GetStockObject(WHITE_BRUSH));");
           DeleteObject(brush);
           c.add("DeleteObject(brush);");
           DeleteObject(brush2);
           c.add("DeleteObject(brush2);");
         });
       }},
      // The bits are read after the deletion.
      {"delete_after_close", "deleting after CloseMetaFile records nothing",
       [](Notes& c) {
         // Written out without recordMemory, which deletes objects only after it has read the
         // bytes and does not note the result. Here the deletion has to fall between the close and
         // the read.
         c.add("HDC dc = CreateMetaFileA(NULL);");
         HDC dc = CreateMetaFileA(nullptr);
         // The lambda has no declared return type, so it needs Bytes() here: a bare {} gives the
         // compiler nothing to deduce from.
         if (dc == HDC{}) return Bytes();
         LOGBRUSH lb = solidBrush(0x00112233);
         HBRUSH brush = CreateBrushIndirect(&lb);
         c.add("LOGBRUSH lb = {BS_SOLID, 0x00112233, 0}; HBRUSH brush = CreateBrushIndirect(&lb);");
         SelectObject(dc, brush);
         c.add("SelectObject(dc, brush);");
         Rectangle(dc, 10, 20, 300, -400);
         c.add("Rectangle(dc, 10, 20, 300, -400);");
         HMETAFILE mf = CloseMetaFile(dc);
         c.add("HMETAFILE mf = CloseMetaFile(dc);");
         // The recording is already closed, so a record that appeared for this call would mean
         // that the finished metafile had been altered.
         BOOL ok = DeleteObject(brush);
         c.add("DeleteObject(brush);  // after CloseMetaFile; returned " + std::to_string(ok));
         c.add("GetMetaFileBitsEx(mf, size, bytes);");
         Bytes bytes = mf == HMETAFILE{} ? Bytes() : zeptest::metafileBytes(mf);
         DeleteMetaFile(mf);
         return bytes;
       }},
      {"font_height_353", "the 16-bit LOGFONT and the face up to its NUL",
       [](Notes& n) {
         // The plain case that the next two rows vary by height alone: 353 is 0x0161 and fits the
         // 16-bit field unchanged.
         return fontSequence(
             n, zeptest::probeFont(353, "Arial"),
             std::string(kFontFields) + "; lfHeight 353, lfFaceName \"Arial\" then zeros");
       }},
      {"font_height_35280", "a height beyond 16 bits keeps its low 16 bits",
       [](Notes& n) {
         // 35280 is 0x89D0, which reads as -30256 when the field is taken as signed.
         return fontSequence(
             n, zeptest::probeFont(35280, "Arial"),
             std::string(kFontFields) + "; lfHeight 35280, lfFaceName \"Arial\" then zeros");
       }},
      {"font_height_minus_353", "a negative height as its 16-bit value",
       [](Notes& n) {
         // As a 16-bit value -353 is 0xFE9F.
         return fontSequence(
             n, zeptest::probeFont(-353, "Arial"),
             std::string(kFontFields) + "; lfHeight -353, lfFaceName \"Arial\" then zeros");
       }},
      {"font_face_no_nul", "a face name without NUL is recorded empty",
       [](Notes& n) {
         LOGFONTA lf = zeptest::probeFont(353);
         // Runs through the last byte, where faceOfLength stops short, and so overwrites the
         // terminator that probeFont left. Byte 31 becomes 'F', since 31 % 26 is 5.
         for (int i = 0; i < LF_FACESIZE; ++i) lf.lfFaceName[i] = static_cast<char>('A' + i % 26);
         return fontSequence(
             n, lf,
             std::string(kFontFields) +
                 "; lfHeight 353, lfFaceName 32 bytes 'A'+(i%26) for i=0..31, no NUL");
       }},
      {"font_face_30_chars", "the face of 30 characters and its NUL whole",
       [](Notes& n) { return faceOfLength(n, 30); }},
      {"font_face_31_chars", "the longest face that fits: 31 characters and the NUL",
       [](Notes& n) { return faceOfLength(n, 31); }},
      {"font_face_after_nul", "bytes after the face name's NUL never reach the file",
       [](Notes& n) {
         LOGFONTA lf = zeptest::probeFont(353);
         // memcpy, because a string copy would stop at the inner NUL. The 10 bytes are five
         // letters, the NUL and XYZW. The loop then replaces the remaining zeros with 'Q', so that
         // any byte taken from beyond the NUL is recognisable.
         std::memcpy(lf.lfFaceName, "Arial\0XYZW", 10);
         for (int i = 10; i < LF_FACESIZE; ++i) lf.lfFaceName[i] = 'Q';
         return fontSequence(
             n, lf,
             std::string(kFontFields) +
                 "; lfHeight 353, lfFaceName \"Arial\", NUL, \"XYZW\", then 'Q' up to byte 31");
       }},
      {"set_window_ext", "y before x",
       [](Notes& n) {
         return recordMemory(n, [](HDC dc, Notes& c) {
           // Unequal values with different signs make the order visible: 0xFB50 (-1200) comes
           // first, then 0x0BB8 (3000).
           BOOL ok = SetWindowExtEx(dc, 3000, -1200, nullptr);
           c.add("SetWindowExtEx(dc, 3000, -1200, NULL);  // returned " + std::to_string(ok));
         });
       }},
      {"set_window_org", "y before x",
       [](Notes& n) {
         return recordMemory(n, [](HDC dc, Notes& c) {
           BOOL ok = SetWindowOrgEx(dc, 0, 0, nullptr);
           c.add("SetWindowOrgEx(dc, 0, 0, NULL);  // returned " + std::to_string(ok));
         });
       }},
      {"set_bk_mode_transparent", "one word: a 4-word record",
       [](Notes& n) {
         return recordMemory(n, [](HDC dc, Notes& c) {
           // The mode is one parameter word after the three words of record size and function,
           // hence four.
           int prev = SetBkMode(dc, TRANSPARENT);
           c.add("SetBkMode(dc, TRANSPARENT);  // returned " + std::to_string(prev));
         });
       }},
      {"set_bk_color", "a COLORREF in two words",
       [](Notes& n) {
         return recordMemory(n, [](HDC dc, Notes& c) {
           // The low word comes first, 0xCDEF and then 0x00AB. The previous colour is noted in
           // full 32 bits, so a failure would show as CLR_INVALID, 0xFFFFFFFF.
           COLORREF prev = SetBkColor(dc, 0x00ABCDEF);
           c.add("SetBkColor(dc, 0x00ABCDEF);  // returned " + hex32(prev));
         });
       }},
      {"set_text_color", "a COLORREF in two words",
       [](Notes& n) {
         return recordMemory(n, [](HDC dc, Notes& c) {
           COLORREF prev = SetTextColor(dc, 0x00123456);
           c.add("SetTextColor(dc, 0x00123456);  // returned " + hex32(prev));
         });
       }},
      {"set_text_align_center", "two words: a 5-word record",
       [](Notes& n) {
         return recordMemory(n, [](HDC dc, Notes& c) {
           UINT prev = SetTextAlign(dc, TA_CENTER);
           c.add("SetTextAlign(dc, TA_CENTER);  // returned " + hex32(prev));
         });
       }},
      {"set_text_align_left", "TA_LEFT is recorded too",
       [](Notes& n) {
         return recordMemory(n, [](HDC dc, Notes& c) {
           // TA_LEFT is 0 and is also the alignment of a new context, so this call changes
           // nothing. A recorder that skipped calls without effect would fail this row.
           UINT prev = SetTextAlign(dc, TA_LEFT);
           c.add("SetTextAlign(dc, TA_LEFT);  // returned " + hex32(prev));
         });
       }},
      {"state_sequence", "state records in call order, nothing merged",
       [](Notes& n) {
         return recordMemory(n, [](HDC dc, Notes& c) {
           // Mostly the calls of the single-setting rows above, now in one recording, so that
           // their order and number can be checked. Return values are left out, as those rows note
           // them.
           SetWindowExtEx(dc, 3000, -1200, nullptr);
           c.add("SetWindowExtEx(dc, 3000, -1200, NULL);");
           SetWindowOrgEx(dc, 0, 0, nullptr);
           c.add("SetWindowOrgEx(dc, 0, 0, NULL);");
           SetBkMode(dc, TRANSPARENT);
           c.add("SetBkMode(dc, TRANSPARENT);");
           SetBkColor(dc, 0x00ABCDEF);
           c.add("SetBkColor(dc, 0x00ABCDEF);");
           SetTextColor(dc, 0x00123456);
           c.add("SetTextColor(dc, 0x00123456);");
           SetTextAlign(dc, TA_CENTER);
           c.add("SetTextAlign(dc, TA_CENTER);");
           // Overrides the centre alignment set just before with no drawing in between, yet both
           // records must remain.
           SetTextAlign(dc, TA_LEFT);
           c.add("SetTextAlign(dc, TA_LEFT);");
         });
       }},
      {"textout_A", "META_EXTTEXTOUT: y, x, count, options 0, the byte padded",
       [](Notes& n) {
         return recordMemory(n, [](HDC dc, Notes& c) {
           // One byte, 0x41, needs one more to fill its word, while the count stays 1. The
           // coordinates go in as 0xFF38 (-200) and then 0x0064 (100).
           BOOL ok = TextOutA(dc, 100, -200, "A", 1);
           c.add("TextOutA(dc, 100, -200, \"A\", 1);  // returned " + std::to_string(ok));
         });
       }},
      {"textout_AB", "an even count needs no padding",
       [](Notes& n) {
         return recordMemory(n, [](HDC dc, Notes& c) {
           BOOL ok = TextOutA(dc, 100, -200, "AB", 2);
           c.add("TextOutA(dc, 100, -200, \"AB\", 2);  // returned " + std::to_string(ok));
         });
       }},
      {"textout_nul_e9", "NUL and bytes above 0x7F are recorded as given",
       [](Notes& n) {
         return recordMemory(n, [](HDC dc, Notes& c) {
           // The length is passed as 3 because strlen would stop at the NUL and give 1. The cast
           // is needed where char is signed: 0xE9 is 233, and braces do not allow that narrowing.
           const char text[3] = {'X', '\0', static_cast<char>(0xE9)};
           BOOL ok = TextOutA(dc, 100, -200, text, 3);
           c.add("TextOutA(dc, 100, -200, {'X', 0x00, 0xE9}, 3);  // returned " +
                 std::to_string(ok));
         });
       }},
  };
  return all;
}

}  // namespace zepprobe
