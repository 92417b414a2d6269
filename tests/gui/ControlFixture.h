// The controls' tests: the sample GUI data loaded, one running dialog built from a template whose callback logs
// every message, input pushed through the window manager, and what the controls drew read back from their visuals.
#pragma once

#include "base/FileSystemFixture.h"
#include "gui/Dialog.h"
#include "platform/DialogTemplate.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

struct SControlMessage
{
	u32 type;
	i32 id;
	u32 parameter;
	bool operator==(const SControlMessage&) const = default;
};

/** What the callback received (timer messages left out), and what it answers (1 unless a test says otherwise). */
extern std::vector<SControlMessage> ControlMessages;
extern i32 ControlAnswer;
/** The GUI sounds the controls played, in order. */
extern std::vector<i32> ControlSounds;

/** A template item of a predefined class (@p classId) or, with @p className, of a named one. */
CDialogItemTemplate ControlItem(u16 classId, u32 style, i16 x, i16 y, i16 cx, i16 cy, u32 id, const char* text = "",
								const char* className = "");

/** (y << 16) | x. */
u32 PointParameter(i32 x, i32 y);
/** The messages of @p type that the callback received, in order. */
std::vector<SControlMessage> MessagesOf(u32 type);

class ControlFixture : public CFileSystemFixture
{
protected:
	void SetUp() override;
	void TearDown() override;

	/** Builds a dialog of @p cx x @p cy units at the screen's corner from @p items and runs it (not modal). */
	CDialog* RunTemplate(const std::vector<CDialogItemTemplate>& items, i16 cx = 300, i16 cy = 200);
	/** The control of @p id in the running dialog, as @p T. */
	template <class T>
	T* Control(i32 id)
	{
		return dynamic_cast<T*>(dialog->GetControl(id));
	}

	static void Press(i32 x, i32 y, u32 keys = 0);
	static void Release(i32 x, i32 y, u32 keys = 0);
	static void Click(i32 x, i32 y, u32 keys = 0);
	static void ClickCentre(const CWindow* window, u32 keys = 0);
	static void Move(i32 x, i32 y, u32 keys = 0);
	/** A key down and up: scan code @p scan, typed @p character (0 for none), modifier word @p modifiers. */
	static void Type(u32 scan, u32 character = 0, u32 modifiers = 0);
	/** Types every character of @p text (scan code 0x1E). */
	static void TypeText(const char* text);

	/** Gives entry @p entryId of @p window's look table GUI sound @p sound (sound names are added up to it). */
	static void SetLookSound(const CWindow* window, i32 entryId, i32 sound);

	/** The look id of the visual @p window draws now; -1 when it draws nothing. */
	static i32 DrawnLook(CWindow* window);
	/** The text of the visual @p window draws now; "" when it draws nothing. */
	static std::string DrawnText(CWindow* window);

	CDialog* dialog = nullptr;
};
