/** @file
 * `CComboBox`: an edit box, an optional drop button and a list box joined into one control. The simple form shows
 * the list under the edit all the time; the drop-down forms open it under (or over) the edit when the button or the
 * edit is clicked. The inner controls report to the combo box, which reports to the root dialog as message 5.
 *
 * Main thread only.
 */
#pragma once

#include "gui/controls/Button.h"
#include "gui/controls/Edit.h"

class CComboBox;

constexpr u32 ComboKindMask = 0x30000;
constexpr u32 ComboSimple = 0x10000;
constexpr u32 ComboDropDown = 0x20000;
constexpr u32 ComboDropDownList = 0x30000;
constexpr u32 ComboCapture = 0x40000;
/** The combo box's one message: the text or the choice changed. */
constexpr u32 ComboChanged = 5;

class CComboEdit : public CEdit
{
public:
	CWindow* GetParent() override;
	i32 Notify(u32 type, u32 parameter) override;
	CComboBox* combo = nullptr;
};

class CComboList : public CListBox
{
public:
	CWindow* GetParent() override;
	i32 OnLButtonDown(i32 x, i32 y, u32 keys) override;
	i32 OnKeyDown(u32 key, u32 data) override;
	i32 Notify(u32 type, u32 parameter) override;
	CComboBox* combo = nullptr;
};

class CComboButton : public CButton
{
public:
	CWindow* GetParent() override;
	i32 Notify(u32 type, u32 parameter) override;
	CComboBox* combo = nullptr;
};

class CComboBox : public CControl
{
public:
	~CComboBox() override;

	CWindow* GetChild(i32 index) override;
	i32 HitTest(i32 x, i32 y) override;
	CWindow* WindowFromPoint(i32 x, i32 y) override;
	i32 OnMouseMove(i32 x, i32 y, u32 keys) override;
	i32 OnLButtonDown(i32 x, i32 y, u32 keys) override;
	i32 OnLButtonUp(i32 x, i32 y, u32 keys) override;
	i32 OnLButtonClick(i32 x, i32 y, u32 keys) override;
	i32 OnKeyDown(u32 key, u32 data) override;
	i32 OnKeyUp(u32 key, u32 data) override;
	i32 SetFocus(i32 on) override;
	CWindow* GetFocusChild(i32* capture) override;
	void SetFocusChild(CWindow* child, i32 capture) override;
	const char* GetWindowText() override { return edit ? edit->GetWindowText() : ""; }
	i32 SetWindowText(const char* newText) override { return edit ? edit->SetWindowText(newText) : 0; }
	i32 Enable(i32 enable) override;
	/**
	 * The combo box's own look (look table 2, a frame for its parts) has one entry: its disabled or checked bits pick
	 * no other, so that a disabled combo box still draws its parts, which show the state.
	 */
	i32 GetLookId() override { return (state & ControlHidden) ? -1 : 0; }

	void OnListNotify(u32 type, i32 index);
	i32 OnEditNotify(u32 type, u32 parameter);
	void OnButtonNotify(u32 type, u32 parameter);
	/** Selects list item @p index and shows its text; -1 when the list refuses. Sends nothing. */
	i32 SetCurSel(i32 index);

	/** A CBS_ style in the low two bits; look table 54 unless @p table. The inner controls that fail are absent. */
	i32 Create(u32 style, const CRect& rect, CDialog* newOwner, i32 newId, CLookTable* table);
	bool IsDropDown() const { return (state & ComboKindMask) >= ComboDropDown; }

	CComboEdit* edit = nullptr;
	CComboList* list = nullptr;
	CComboButton* button = nullptr;
	CControl* focusChild = nullptr;

private:
	friend class CComboButton;
	/** Releasing the button gives the focus up, which closes the list: whether it was open when pressed. */
	bool listOpenAtPress = false;
	void CloseList();
	void SetFocusChildQuietly(CControl* child);
};
