/*
 * Forwards a notice to the installed function, or drops it.
 */
#include "game/MessageNotice.h"

void (*MessageNoticeShower)(const char* text) = nullptr;

void ShowMessageNotice(const char* text)
{
	if (MessageNoticeShower)
	{
		MessageNoticeShower(text);
	}
}
