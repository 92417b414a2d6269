/** @file
 * The save and load dialog: one dialog class for saving the running game and for loading a saved one, in a game and
 * in the front end. It lists the save files of the current player profile by their titles, lets the player pick one
 * (or type a title for a new save), asks before overwriting or deleting a save and before loading a save whose level
 * changed on disc, and reports saves that cannot be written or loaded while staying open.
 *
 * Saving, loading, checking and deleting the files are the session's (SaveGame, LoadGame, ReadSaveGameInfo,
 * DeleteSaveGame); the dialog picks the file names and drives them.
 *
 * Save numbers: 0..19999 are saves made here (listed always); 20000..20003 the quick saves and 20004..99999 the
 * session's other saves (listed when loading); 100000 and above companions (never listed); a name that is not a
 * number is listed always.
 *
 * Main thread, inside the frame's hold of the world semaphore.
 */
#pragma once

#include "base/CountedString.h"
#include "gui/Dialog.h"
#include "platform/Types.h"

#include <vector>

class CListBox;

/** Control ids and resources of the dialog. */
enum : i32
{
	eIdSaveList = 1369,
	eIdLoadButton = 1370,
	eIdSaveTitle = 1177,
	eIdSaveButton = 40324,
	eLoadDialogResource = 15530,
	eSaveDialogResource = 157,
};

/** The highest number a save made with the dialog takes: the numbers above it belong to the session's own saves. */
constexpr i32 LastDialogSaveNumber = 19999;

class CSaveLoadDialog : public CDialog
{
public:
	~CSaveLoadDialog() override;
	i32 GetDialogKind() override { return 22; }

	/** The init message: lists and sorts the saves, fills the list, writes the list file (load) or offers the default
	 * title (save), and pauses a running game. */
	void Init();
	/** Resumes the game when this dialog paused it and it is still paused; once. */
	void ResumeGame();
	/** The save button, Enter or a double click (save mode). */
	void Save();
	/** The load button or a double click (load mode, an entry selected). */
	void Load();
	/** Asks question @p kind (1 overwrite, 2 delete, 3 land changed) about @p text. */
	void AskQuestion(i32 kind, const char* text);
	/** Acts on the answer of the pending question (timer); 0 when none was pending. */
	i32 PollAnswer();
	/** The selected list entry, -1 when none (or the list is not in single-selection mode). */
	i32 SelectedEntry();
	/** Loads @p file through the session; on success closes the dialog, else reports the failure and stays open. */
	void LoadFile(const char* file);
	/** Shows @p text in a message box in the dialog's look. */
	void Report(const char* text);

	/** Counted; the window shown behind the dialog (a background picture in the front end), or null. */
	CDialog* background = nullptr;
	i32 pausedByDialog = 0;
	i32 loadMode = 0;
	/** The front-end screen to show when a load dialog in the front end ends without loading; -1 in a game. */
	i32 returnScreen = -1;
	/** 0 none, 1 overwrite, 2 delete, 3 land changed. */
	i32 pendingQuestion = 0;
	i32 cancelled = 1;
	/** 1 once the chosen save was loaded (the game that paused for the dialog is gone). */
	i32 loaded = 0;
	std::vector<CCountedString> fileNames;
	std::vector<CCountedString> titles;
	std::vector<i32> numbers;
	CListBox* listBox = nullptr;
	CCountedString defaultTitle;
	CCountedString fileToLoad;
	i32 questionIndex = -1;
};

/** The answer slot of the dialog's questions (the number of the button pressed); -1 while a box is open. */
extern i32 SaveLoadAnswer;

/** The dialog's callback. */
i32 SaveLoadDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter);

/**
 * Builds and runs the load (@p load 1) or save dialog. @p returnScreen: the front-end screen to show when a load in
 * the front end ends without loading, -1 in a game (the dialog is then centred in the free screen area).
 * @p background: the window behind it, which the dialog closes when it ends (one reference taken), or null. The
 * running dialog, or null when it could not be built.
 */
CSaveLoadDialog* OpenSaveLoadDialog(i32 load, i32 returnScreen, CDialog* background);

/**
 * The saves of the profile folder: file names, titles (the save's header name, else its file name) and numbers
 * (-1 for a name that is not a number), with the quick-save marks of slots 20000..20003.
 */
void ListSaveFiles(i32 loadMode, std::vector<CCountedString>& fileNames, std::vector<CCountedString>& titles,
				   std::vector<i32>& numbers, i32 quickMarks[4]);
/** Quick saves in their rotation order (those after the next free slot first), everything else by file name. */
void SortSaveList(std::vector<CCountedString>& fileNames, std::vector<CCountedString>& titles,
				  std::vector<i32>& numbers, const i32 quickMarks[4]);
/** Writes "_files_.txt" into the profile folder of the output folder: the player's name, then one line per save. */
void WriteSaveListFile(const std::vector<CCountedString>& fileNames, const std::vector<CCountedString>& titles,
					   const std::vector<i32>& numbers);
/**
 * The number of a new save: one more than the largest listed, or, when that would leave the dialog's range, the
 * lowest number in it that no listed save uses; -1 when every number is taken.
 */
i32 NextSaveNumber(const std::vector<i32>& numbers);

/** Makes the dialog the front end's and the game menu's save and load dialog (start-up and tests). */
void InstallSaveLoadDialog();
