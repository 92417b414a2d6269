/** @file
 * The commands that a selection offers: a list of command buttons that map objects fill and the game controller
 * draws on the command panel.
 *
 * The controller keeps one list for the current selection; it is used on the UI thread under the world semaphore.
 */
#pragma once

#include "base/CountedString.h"
#include "base/DynArray.h"
#include "platform/Types.h"

/** One command offered on the panel. */
struct CCommandButton
{
	i32 kind = 2;       ///< command kind (2: a kind without a record)
	i32 parameter1 = 0; ///< first parameter word
	i32 parameter2 = 0; ///< second parameter word
	i32 enabled = 0;    ///< the button can be pressed
	i32 active = 0;     ///< the button shows its on state
	CCountedString text;
	i32 value = 0; ///< the command's value (signature 2 buttons differ by it)
	CCountedString text2;
	i32 value2 = -1;
	CCountedString text3;
};

/**
 * The growable list of buttons, constructed and destroyed in place, with the comparison callback that Sort uses
 * (non-zero when the first entry belongs before the second).
 */
class CCommandList : public CDynArray<CCommandButton>
{
public:
	typedef i32 (*CompareFunction)(const CCommandButton& a, const CCommandButton& b);

	CompareFunction compare = nullptr;

	/** Index of the first entry with command kind @p kind, -1 if none. */
	i32 FindKind(i32 kind) const;
	/**
	 * Adds a selected object's offer of a command: a kind not in the list yet is appended (strings shared). For a kind
	 * already there, `enabled` stays only when both have it and `active` becomes 1 when either has it; a stored entry
	 * with parameter1 set and parameter2 0 compares the first texts and sets parameter2 to 1 when they differ; else an
	 * entry of the same value is left alone, and a different value is appended as a further entry only when the kind's
	 * argument signature is 2 and no further entry of the kind holds that value yet.
	 */
	void AddOrUpdate(const CCommandButton& entry);
	/** Releases the strings of every entry and sets the count to 0; the storage is kept. */
	void RemoveAll();
	/** Sorts the entries in place with `compare` (a quicksort; equal entries may change places). Lists of fewer than
	 * two entries, or a list without a callback, are left alone. */
	void Sort();
	/** Sorts entries @p first .. @p last (-1: the last entry) in place with `compare`; a range outside the list is
	 * cut to it, and an empty or one-entry range, or a list without a callback, is left alone. */
	void SortRange(i32 first, i32 last);
};

/** A comparison callback for CCommandList: by the kinds' positions in the command panel order. */
i32 IsBeforeInPanelOrder(const CCommandButton& a, const CCommandButton& b);

/**
 * Appends (or merges, CCommandList::AddOrUpdate) the panel button of command @p kind that buildings and aircraft offer:
 * three zero values, shown, the translated label of @p labelKey, @p parameter, no second text, the kind's picture
 * (its panel position) and the translated description, whose key is the label key followed by "Description" unless
 * @p descriptionKey names another.
 */
void AddPanelButton(CCommandList& list, i32 kind, const char* labelKey, i32 parameter = 0,
					const char* descriptionKey = nullptr);
