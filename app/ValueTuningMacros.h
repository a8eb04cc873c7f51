#pragma once
// The short names of tuning sites, for the sources that use them: M(value), and M1( to
// M9( for sites the developer wants to tell apart. Included only where wanted and after
// every other header, since the names are short.
#include "app/ValueTuning.h"

#define M(v) GV_MODVAL_SITE(v)
#define M1(v) GV_MODVAL_SITE(v)
#define M2(v) GV_MODVAL_SITE(v)
#define M3(v) GV_MODVAL_SITE(v)
#define M4(v) GV_MODVAL_SITE(v)
#define M5(v) GV_MODVAL_SITE(v)
#define M6(v) GV_MODVAL_SITE(v)
#define M7(v) GV_MODVAL_SITE(v)
#define M8(v) GV_MODVAL_SITE(v)
#define M9(v) GV_MODVAL_SITE(v)
