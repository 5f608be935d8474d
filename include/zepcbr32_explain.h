/*
 * zepcbr32_explain.h - why ZEPCODABAR would refuse a record.
 *
 * ZepExplainRequest runs the checks of ZEPCODABAR on a record, in the same
 * order and with the same code, but draws, creates and delivers nothing and
 * writes nothing into the record.  It returns the result code those checks
 * give (0 when they all pass) and fills a ZEPEXPLANATION: which field or
 * measure fails, the value as the check read it, the accepted range, and
 * for CBE_BADMESSAGE which character at which position.
 *
 * The checks it makes, in ZEPCODABAR's order: 19, 18 (hDC 0), 2, 3, 6, 12,
 * 7, 8, 13, 15, 1, 14, 16 (achFile empty or unterminated).  What only the
 * delivery can find out is named in lUnchecked instead: 16 when achFile has
 * no short path form, 17 when the recording cannot be made or delivered,
 * 18 when the device context reports no size.
 *
 * The native libzepcbr32 exports it.  The Windows DLL exports only LIBMAIN
 * and ZEPCODABAR; on Windows the function comes in the static library
 * zepcbr32_explain.
 *
 * The header compiles as C89/C99 and as C++.  Pure: no I/O, no global
 * state; safe to call from any thread.
 */
#ifndef ZEPCBR32_EXPLAIN_H
#define ZEPCBR32_EXPLAIN_H

#include "zepcbr32.h"

/* The rule a refused record breaks (lRule). */
#define ZEPX_NONE 0           /* every check passes */
#define ZEPX_RANGE 1          /* lValue lies outside lMin to lMax */
#define ZEPX_NODEVICE 2       /* lOutput is CBO_DC and hDC is 0 */
#define ZEPX_NOTCODABAR 3     /* lCharacter is not one of the 20 Codabar characters */
#define ZEPX_NOSTART 4        /* the first character is not A, B, C or D */
#define ZEPX_NOSTOP 5         /* the last character is not A, B, C or D */
#define ZEPX_INNERSTARTSTOP 6 /* A, B, C or D stands between the first and the last */
#define ZEPX_NOFILENAME 7     /* lOutput is CBO_FILE and achFile is empty */
#define ZEPX_UNTERMINATED 8   /* lOutput is CBO_FILE and achFile has no NUL in 260 bytes */

/* What only the delivery can find out (lUnchecked, for a record that passes). */
#define ZEPX_SHORTPATH 0x1L  /* CBO_FILE: whether achFile has a short path form (16) */
#define ZEPX_RECORDING 0x2L  /* whether the recording is made and delivered (17) */
#define ZEPX_DEVICESIZE 0x4L /* CBO_DC: whether the device reports its size (18) */

/* lPosition of the check character that CBF_CHECKCHAR inserts. */
#define ZEPX_CHECKCHARACTER 0

#pragma pack(push, 1)
/* The explanation, 180 bytes. */
typedef struct tagZEPEXPLANATION {
  int32_t lCode;       /* 0: the CBE_* code of the first failing check; 0 when all pass */
  int32_t lRule;       /* 4: ZEPX_* rule broken; ZEPX_NONE when all pass */
  int32_t lField;      /* 8: offset in BARCODEPARAMS of the field at fault; -1 for a
                          measure (the symbol width or height) or none */
  char achField[16];   /* 12: the field's name ("lNarrow") or the measure's ("symbol
                          width"), NUL-terminated; empty when all pass */
  int32_t lValue;      /* 28: the value the check read: the low 16 bits, after the
                          default; lRatio in tenths; the snap resolution for 15 */
  int32_t lMin;        /* 32: smallest accepted value (ZEPX_RANGE) */
  int32_t lMax;        /* 36: largest accepted value (ZEPX_RANGE) */
  int32_t lPosition;   /* 40: code 1: position in achMsg counting from 1, or
                          ZEPX_CHECKCHARACTER for the inserted check character;
                          -1 for other codes */
  int32_t lCharacter;  /* 44: code 1: that byte as given, 0 to 255 (not upper-cased);
                          -1 for other codes */
  uint32_t lUnchecked; /* 48: ZEPX_SHORTPATH, ZEPX_RECORDING, ZEPX_DEVICESIZE bits */
  char achText[128];   /* 52: the explanation as one English sentence, NUL-terminated */
} ZEPEXPLANATION;
#pragma pack(pop)

#ifdef ZEP_STATIC_ASSERT
ZEP_STATIC_ASSERT(offsetof(ZEPEXPLANATION, lCode) == 0, "lCode at 0");
ZEP_STATIC_ASSERT(offsetof(ZEPEXPLANATION, lRule) == 4, "lRule at 4");
ZEP_STATIC_ASSERT(offsetof(ZEPEXPLANATION, lField) == 8, "lField at 8");
ZEP_STATIC_ASSERT(offsetof(ZEPEXPLANATION, achField) == 12, "achField at 12");
ZEP_STATIC_ASSERT(offsetof(ZEPEXPLANATION, lValue) == 28, "lValue at 28");
ZEP_STATIC_ASSERT(offsetof(ZEPEXPLANATION, lMin) == 32, "lMin at 32");
ZEP_STATIC_ASSERT(offsetof(ZEPEXPLANATION, lMax) == 36, "lMax at 36");
ZEP_STATIC_ASSERT(offsetof(ZEPEXPLANATION, lPosition) == 40, "lPosition at 40");
ZEP_STATIC_ASSERT(offsetof(ZEPEXPLANATION, lCharacter) == 44, "lCharacter at 44");
ZEP_STATIC_ASSERT(offsetof(ZEPEXPLANATION, lUnchecked) == 48, "lUnchecked at 48");
ZEP_STATIC_ASSERT(offsetof(ZEPEXPLANATION, achText) == 52, "achText at 52");
ZEP_STATIC_ASSERT(sizeof(ZEPEXPLANATION) == 180, "ZEPEXPLANATION is 180 bytes");
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Runs ZEPCODABAR's checks on *params and fills *explanation (when not
   NULL).  Returns the CBE_* code of the first failing check, 0 when they all
   pass; a NULL params gives CBE_OUTPUT, as ZEPCODABAR does. */
ZEP_EXPORT int32_t ZEPAPI ZepExplainRequest(const BARCODEPARAMS* params,
                                            ZEPEXPLANATION* explanation);

#ifdef __cplusplus
}
#endif

#endif /* ZEPCBR32_EXPLAIN_H */
