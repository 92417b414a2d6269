/*
 * Storage for the view's vertex range, which starts unset, and cell visibility.
 */
#include "level/VisibleCells.h"

u32 VisibleRange[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
u8 CellVisibility[256 * 256] = {};
