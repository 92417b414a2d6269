/*
 * Shows a modal message with one OK button through GTK, or prints it to standard error when no
 * display is available. The display is tested before the first GTK call, and both ways give the
 * same answer.
 */
#include "platform/DialogMessageBox.h"

#include "platform/DialogTemplate.h"
#include "platform/TemplateDialog.h"

#include <cstdio>
#include <string>

#include <gtk/gtk.h>

namespace
{
constexpr u32 IconMask = 0x000000F0;

GtkMessageType MessageTypeOf(u32 flags)
{
	// The whole masked field is compared because the icon values share bits: 0x30 (warning)
	// contains 0x10 (error).
	switch (flags & IconMask)
	{
	case DialogMessageBoxIconError:
		return GTK_MESSAGE_ERROR;
	case DialogMessageBoxIconWarning:
		return GTK_MESSAGE_WARNING;
	case DialogMessageBoxIconInformation:
		return GTK_MESSAGE_INFO;
	default:
		return GTK_MESSAGE_OTHER;
	}
}
} // namespace

i32 ShowDialogMessageBox(const char* text, const char* caption, u32 flags)
{
	const char* shownText = text != nullptr ? text : "";
	const char* shownCaption = caption != nullptr ? caption : "";
	if (!IsDialogDisplayAvailable())
	{
		std::fprintf(stderr, "%s: %s\n", shownCaption, shownText);
		return DialogMessageBoxResultOk;
	}
	const std::string utf8Text = Windows1252ToUtf8(shownText);
	GtkWidget* box =
		gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, MessageTypeOf(flags), GTK_BUTTONS_OK, "%s", utf8Text.c_str());
	gtk_window_set_title(GTK_WINDOW(box), Windows1252ToUtf8(shownCaption).c_str());
	gtk_window_set_position(GTK_WINDOW(box), GTK_WIN_POS_CENTER);
	gtk_dialog_run(GTK_DIALOG(box));
	gtk_widget_destroy(box);
	// Handles the events still queued after the destroy, so that the box leaves the screen even if
	// the caller runs no event loop next.
	while (gtk_events_pending())
	{
		gtk_main_iteration_do(FALSE);
	}
	return DialogMessageBoxResultOk;
}
