/** @file
 * A stand-in for a dialog on the screen: the controls of a dialog template kept as plain state, driven by a test as a
 * user would drive the real dialog, with the procedure getting the same messages.
 */
#pragma once

#include "platform/DialogControls.h"
#include "platform/DialogTemplate.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// Keeps each control of a loaded dialog template as a plain record and runs a dialog procedure
// against it without a window. Building the object fills the map and sends the init message; after
// that a test calls Click or Select, which change the record before the procedure hears of it. The
// procedure answers by calling the CDialogControls methods on the same object, so its effects can
// be read back at once. Once EndDialog has run, no further message is sent.
class CRecordingDialog final : public CDialogControls
{
public:
	struct CControl
	{
		u32 style = 0;
		bool button = false; ///< check box or radio button
		bool radio = false;
		int group = -1; ///< radio buttons: the group's number
		bool visible = true;
		bool enabled = true;
		bool checked = false;
		std::string text;
		bool list = false;
		std::vector<std::string> entries;
		i32 selection = -1;
	};

	/** Builds the controls of the module's dialog template @p id and sends the procedure its initialisation. */
	CRecordingDialog(u16 id, DialogProcedure procedure) : procedure(procedure)
	{
		CDialogTemplate dialogTemplate;
		// A fatal ASSERT cannot be used in a constructor, because it returns from the function; a
		// failed load is recorded and building goes on.
		EXPECT_TRUE(LoadDialogTemplate(MakeIntResource(id), &dialogTemplate));
		int group = -1;
		bool inGroup = false;
		for (const CDialogItemTemplate& item : dialogTemplate.items)
		{
			CControl control;
			control.style = item.style;
			control.text = item.text.text;
			control.visible = (item.style & WindowStyleVisible) != 0;
			control.enabled = (item.style & WindowStyleDisabled) == 0;
			// The type is a number in the low bits, not a set of flags, so it is masked out and
			// compared whole; it means something only for the button class.
			const u32 kind = item.style & ButtonStyleTypeMask;
			if (item.classId == eControlClassButton)
			{
				control.radio = kind == ButtonStyleAutoRadio || kind == ButtonStyleRadio;
				control.button = control.radio || kind == ButtonStyleAutoCheckBox || kind == ButtonStyleCheckBox;
			}
			control.list = item.classId == eControlClassListBox;
			if (control.radio)
			{
				// A radio button opens a new group when it follows another kind of control or
				// carries the group style. Radio, radio, check box, radio gives the groups 0, 0,
				// none, 1.
				if (!inGroup || (item.style & WindowStyleGroup) != 0)
				{
					++group;
				}
				control.group = group;
			}
			inGroup = control.radio;
			order.push_back(item.id);
			controls[item.id] = control;
		}
		Send(eDialogInit, 0, 0);
	}

	bool HasItem(u32 id) const override { return controls.count(id) != 0; }
	void SetItemText(u32 id, const char* text) override
	{
		if (CControl* c = Find(id))
		{
			c->text = text;
		}
	}
	i32 GetItemText(u32 id, char* buffer, i32 size) const override
	{
		const CControl* c = Find(id);
		return Copy(c ? c->text : std::string(), buffer, size);
	}
	void CheckButton(u32 id, bool checked) override
	{
		CControl* c = Find(id);
		if (c == nullptr || !c->button)
		{
			return;
		}
		if (checked && c->radio)
		{
			// Clearing comes first because it also unchecks this button. Unchecking a radio button
			// leaves the rest of its group alone, so a group can end up with none checked.
			ClearGroup(c->group);
		}
		c->checked = checked;
	}
	bool IsButtonChecked(u32 id) const override
	{
		const CControl* c = Find(id);
		return c != nullptr && c->checked;
	}
	void ShowItem(u32 id, bool show) override
	{
		if (CControl* c = Find(id))
		{
			c->visible = show;
		}
	}
	bool IsItemVisible(u32 id) const override
	{
		const CControl* c = Find(id);
		return c != nullptr && c->visible;
	}
	void EnableItem(u32 id, bool enable) override
	{
		if (CControl* c = Find(id))
		{
			c->enabled = enable;
		}
	}
	void ListReset(u32 id) override
	{
		if (CControl* c = FindList(id))
		{
			c->entries.clear();
			c->selection = -1;
		}
	}
	i32 ListAddString(u32 id, const char* text) override
	{
		CControl* c = FindList(id);
		if (c == nullptr)
		{
			return -1;
		}
		c->entries.push_back(text);
		return static_cast<i32>(c->entries.size()) - 1;
	}
	i32 ListGetCount(u32 id) const override
	{
		const CControl* c = FindList(id);
		return c ? static_cast<i32>(c->entries.size()) : 0;
	}
	i32 ListGetString(u32 id, i32 index, char* buffer, i32 size) const override
	{
		const CControl* c = FindList(id);
		if (c == nullptr || index < 0 || index >= static_cast<i32>(c->entries.size()))
		{
			// The buffer becomes an empty string here too, so the caller must look at the -1 to
			// tell a missing entry from an empty one, which returns 0.
			Copy(std::string(), buffer, size);
			return -1;
		}
		return Copy(c->entries[static_cast<size_t>(index)], buffer, size);
	}
	void ListSetSelection(u32 id, i32 index) override
	{
		if (CControl* c = FindList(id))
		{
			c->selection = index >= 0 && index < static_cast<i32>(c->entries.size()) ? index : -1;
		}
	}
	i32 ListGetSelection(u32 id) const override
	{
		const CControl* c = FindList(id);
		return c ? c->selection : -1;
	}
	void EndDialog(i32 value) override
	{
		ended = true;
		result = value;
	}

	/** A click by the user: an automatic button changes, then the procedure is told. */
	void Click(u32 id)
	{
		CControl* c = Find(id);
		ASSERT_NE(c, nullptr) << "no control " << id;
		// A hidden or disabled control takes no click: nothing changes and answers does not grow.
		if (!c->visible || !c->enabled)
		{
			return;
		}
		if (c->radio)
		{
			ClearGroup(c->group);
			c->checked = true;
		}
		else if (c->button)
		{
			c->checked = !c->checked;
		}
		Send(eDialogCommand, id, DialogNotifyClicked);
	}

	/** The user selects list entry @p index. */
	void Select(u32 id, i32 index)
	{
		CControl* c = FindList(id);
		ASSERT_NE(c, nullptr);
		c->selection = index;
		// Only a list with the notify style reports a selection. ListSetSelection, the procedure's
		// own way to select, reports nothing.
		if ((c->style & ListBoxStyleNotify) != 0)
		{
			Send(eDialogCommand, id, DialogNotifySelectionChange);
		}
	}

	/** The list's entries in order. */
	std::vector<std::string> Entries(u32 id) const
	{
		const CControl* c = FindList(id);
		return c ? c->entries : std::vector<std::string>();
	}

	const CControl& Control(u32 id) const { return controls.at(id); }

	bool ended = false;
	// Differs from -1 and from the device numbers, so a dialog that was never ended cannot pass
	// for a cancelled one.
	i32 result = -99;
	/** Answers of the procedure, one per message. */
	std::vector<i32> answers;

private:
	void Send(EDialogMessageKind kind, u32 id, u32 notification)
	{
		if (ended)
		{
			return;
		}
		CDialogMessage message;
		message.kind = kind;
		message.controlId = id;
		message.notification = notification;
		// The procedure may call EndDialog during this call; its answer is still stored, so the
		// closing message has one too.
		answers.push_back(procedure(*this, message, nullptr));
	}
	CControl* Find(u32 id)
	{
		auto it = controls.find(id);
		return it == controls.end() ? nullptr : &it->second;
	}
	const CControl* Find(u32 id) const
	{
		auto it = controls.find(id);
		return it == controls.end() ? nullptr : &it->second;
	}
	CControl* FindList(u32 id)
	{
		CControl* c = Find(id);
		return c && c->list ? c : nullptr;
	}
	const CControl* FindList(u32 id) const
	{
		const CControl* c = Find(id);
		return c && c->list ? c : nullptr;
	}
	void ClearGroup(int group)
	{
		for (auto& entry : controls)
		{
			if (entry.second.radio && entry.second.group == group)
			{
				entry.second.checked = false;
			}
		}
	}
	static i32 Copy(const std::string& text, char* buffer, i32 size)
	{
		if (buffer == nullptr || size <= 0)
		{
			return 0;
		}
		// One byte is kept for the terminating zero: "Second" with size 4 is copied as "Sec" and
		// returns 3.
		const size_t n = std::min(text.size(), static_cast<size_t>(size - 1));
		std::memcpy(buffer, text.data(), n);
		buffer[n] = 0;
		return static_cast<i32>(n);
	}

	DialogProcedure procedure;
	std::map<u32, CControl> controls;
	std::vector<u32> order;
};
