#include "gui/TextDrawRecord.h"

constinit CObjectPool DrawRecordPool(sizeof(CTextDrawRecord));
