/*
 * Lists a profile's save files and drives saving, loading, overwriting and deleting through the
 * session's request functions. Init fills three parallel vectors (file names, titles, numbers)
 * whose index is also the list box index, so they are sorted and erased together. A question does
 * not block: AskQuestion opens a message box that writes into SaveLoadAnswer, and PollAnswer,
 * called on timer messages, acts on it later. The close message resumes a game that the dialog
 * paused, closes the background window and, when a front-end load was abandoned, brings a
 * front-end screen back.
 */
#include "dialogs/SaveLoadDialog.h"

#include "base/FileStream.h"
#include "base/FileSystem.h"
#include "base/GameClock.h"
#include "base/GameMode.h"
#include "base/TranslationTable.h"
#include "controller/GameFileActions.h"
#include "controller/PlayerProfileRecord.h"
#include "dialogs/FullScreenDialog.h"
#include "gui/LookTable.h"
#include "gui/MessageBox.h"
#include "gui/controls/Edit.h"
#include "gui/controls/ListBox.h"
#include "interface/FrontEnd.h"
#include "interface/Interface.h"
#include "interface/MessageList.h"
#include "platform/Resources.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

i32 SaveLoadAnswer = -1;

namespace
{
/** Button sets of the message box. */
constexpr u32 ButtonSetOk = 0;
constexpr u32 ButtonSetYesNo = 4;
/** The four quick-save slots and where the session's end-of-mission saves begin. */
constexpr i32 QuickFirst = 20000;
// SortSaveList also uses this as its rotation length, and Init sizes its mark array with it.
constexpr i32 QuickSlots = 4;
constexpr i32 EndMissionFirst = 40000;
// Added to a save's number to name its companion file: save 12 has companion 100012.sav. Listing
// stops below this value, so companions do not appear as saves of their own.
constexpr i32 CompanionOffset = 100000;
/** String id of the list file's name. */
constexpr u32 ListFileString = 7171;

// Adds the trailing backslash when it is missing, so callers can append a file name or pattern
// directly. An empty folder stays empty and does not turn into a lone backslash.
std::string ProfileFolder()
{
	std::string folder = CurrentProfile.folder.Text();
	if (!folder.empty() && folder.back() != '\\')
	{
		folder += '\\';
	}
	return folder;
}

/** The message boxes of the front end have their own look. */
CLookTable* BoxLook()
{
	return GameMode == eModeFrontEnd ? GetLookTable(58) : nullptr;
}

/** @p key's translation used as a format with one text. */
std::string FormatWithText(const char* key, const char* text)
{
	CCountedString out;
	(void)FormatDataText(out, Translate(key), {SDataTextArgument(text)});
	return out.Text();
}

// The result points into the given path and lives only as long as that text does.
const char* FileNameOf(const char* path)
{
	const char* slash = std::strrchr(path, '\\');
	return slash ? slash + 1 : path;
}

void SaveSucceeded()
{
	AddInterfaceMessage(Translate("translateConsoleSaveMessage"));
}
} // namespace

// ---- Listing ----

void ListSaveFiles(i32 loadMode, std::vector<CCountedString>& fileNames, std::vector<CCountedString>& titles,
				   std::vector<i32>& numbers, i32 quickMarks[4])
{
	CFileSystem* fileSystem = GetFileSystem();
	if (!fileSystem)
	{
		return;
	}
	const std::string pattern = ProfileFolder() + "*.sav";
	CCountedString name;
	const int handle = fileSystem->FindFirst(pattern.c_str(), name);
	if (handle < 0)
	{
		return;
	}
	do
	{
		CFileInfo info;
		// The header name is the title the player typed; a file without one is listed under its
		// file name, so an entry is not blank for lack of a header name.
		const bool found = fileSystem->FindFile(name.Text(), &info) != nullptr;
		const CCountedString title = found && info.headerName.Length() > 0 ? info.headerName : name;
		const i32 number = ParseSaveFileNumber(name.Text());
		// In save mode 20001 is dropped, because that range belongs to the session, while load
		// mode keeps it. A name without a number gives -1 and passes both tests.
		if ((number < QuickFirst || loadMode) && number < CompanionOffset)
		{
			fileNames.push_back(name);
			titles.push_back(title);
			numbers.push_back(number);
			if (number >= QuickFirst && number < QuickFirst + QuickSlots)
			{
				// Only found slots are set to 1; the others are left alone, so the caller must
				// hand in zeroed marks.
				quickMarks[number - QuickFirst] = 1;
			}
		}
	} while (fileSystem->FindNext(handle, name) == 0);
	(void)fileSystem->FindClose(handle);
}

void SortSaveList(std::vector<CCountedString>& fileNames, std::vector<CCountedString>& titles,
				  std::vector<i32>& numbers, const i32 quickMarks[4])
{
	// The first unmarked slot is where the rotation writes next. With all four slots taken it
	// stays 0, and the quick saves then sort in plain slot order.
	i32 freeSlot = 0;
	for (i32 slot = 0; slot < QuickSlots; ++slot)
	{
		if (!quickMarks[slot])
		{
			freeSlot = slot;
			break;
		}
	}
	const size_t count = numbers.size();
	// A selection sort, because each swap has to be applied to three vectors at once to keep an
	// entry's name, title and number at the same index.
	for (size_t p = 0; p + 1 < count; ++p)
	{
		size_t smallest = p;
		for (size_t k = p + 1; k < count; ++k)
		{
			const i32 a = numbers[k];
			const i32 b = numbers[smallest];
			bool take;
			if (a >= QuickFirst && a < EndMissionFirst && b >= QuickFirst && b < EndMissionFirst)
			{
				// Quick saves in rotation order: the slots after the next free one are older, so they come first.
				const i32 x = a - QuickFirst;
				const i32 y = b - QuickFirst;
				// With slots 0, 1 and 3 taken the free slot is 2. Comparing 3 with 0 gives 0 < 2 <
				// 3, so 3 goes first; 0 and 1 lie on the same side and compare directly. The order
				// is 3, 0, 1, oldest to newest.
				take = (y < freeSlot && freeSlot < x) ? true : (x < freeSlot && freeSlot < y) ? false : x < y;
			}
			else
			{
				take = std::strcmp(fileNames[k].Text(), fileNames[smallest].Text()) < 0;
			}
			if (take)
			{
				smallest = k;
			}
		}
		if (smallest != p)
		{
			std::swap(fileNames[p], fileNames[smallest]);
			std::swap(titles[p], titles[smallest]);
			std::swap(numbers[p], numbers[smallest]);
		}
	}
}

void WriteSaveListFile(const std::vector<CCountedString>& fileNames, const std::vector<CCountedString>& titles,
					   const std::vector<i32>& numbers)
{
	CFileSystem* fileSystem = GetFileSystem();
	std::string listName;
	if (!fileSystem || !LoadResourceString(ListFileString, &listName))
	{
		return;
	}
	std::string path = std::string(fileSystem->GetOutputDir().Text()) + ProfileFolder() + listName;
	for (char& c : path)
	{
		// The joined path mixes the profile folder's backslashes with whatever the output folder
		// uses; one kind of separator is used from here on.
		c = c == '\\' ? '/' : c;
	}
	// The profile's folder may not exist below the output folder yet, so it is made before the
	// file is opened for writing.
	CreateFolders(path.c_str());
	CFileStream stream;
	if (!stream.Open(path.c_str(), CStream::eModeWrite | CStream::eModeText))
	{
		return;
	}
	const std::string head = std::string(CurrentProfile.name.Text()) + ":\n";
	(void)stream.Write(head.data(), static_cast<u32>(head.size()));
	for (size_t i = 0; i < fileNames.size(); ++i)
	{
		std::string line = FileNameOf(fileNames[i].Text());
		// A numbered save is listed with its companion, for example number 12 as "+ 100012.sav".
		// The companion's name is computed from the number and not looked up on disc.
		if (numbers[i] != -1)
		{
			char companion[32];
			std::snprintf(companion, sizeof companion, "%06d%s", numbers[i] + CompanionOffset, ".sav");
			line += " + ";
			line += companion;
		}
		line += "\t->\t";
		line += titles[i].Text();
		line += "\n";
		(void)stream.Write(line.data(), static_cast<u32>(line.size()));
	}
	(void)stream.Close();
}

i32 NextSaveNumber(const std::vector<i32>& numbers)
{
	// Starting at -1 makes the first save of an empty list number 0. Quick saves and other session
	// saves are left out of the maximum: 0, 3 and 20001 give 4.
	i32 highest = -1;
	for (i32 number : numbers)
	{
		if (number <= LastDialogSaveNumber)
		{
			highest = std::max(highest, number);
		}
	}
	if (highest < LastDialogSaveNumber)
	{
		return highest + 1;
	}
	// One past the last would be a quick-save slot, which the session overwrites in its rotation: the lowest number
	// that no listed save uses instead.
	std::vector<u8> used(LastDialogSaveNumber + 1, 0);
	for (i32 number : numbers)
	{
		if (number >= 0 && number <= LastDialogSaveNumber)
		{
			used[static_cast<size_t>(number)] = 1;
		}
	}
	// Reached only when 19999 is listed. With 0, 1 and 19999 in use the answer is 2, the first
	// gap.
	const auto free = std::find(used.begin(), used.end(), 0);
	return free == used.end() ? -1 : static_cast<i32>(free - used.begin());
}

// ---- The dialog ----

CSaveLoadDialog::~CSaveLoadDialog()
{
	// Covers a dialog that goes away without its close message, such as one that could not be
	// built. The close message clears the field first, so the reference is not given back twice.
	if (background)
	{
		background->Release();
		background = nullptr;
	}
}

i32 CSaveLoadDialog::SelectedEntry()
{
	if (!listBox || (listBox->state & ListModeMask) != ListModeSingle || listBox->selection < 0)
	{
		return -1;
	}
	return listBox->selection;
}

void CSaveLoadDialog::Report(const char* text)
{
	(void)ShowMessageBox(text, ButtonSetOk, nullptr, nullptr, BoxLook(), nullptr, 0);
}

void CSaveLoadDialog::ResumeGame()
{
	// The second test avoids a needless resume when something else has already ended the pause.
	// Clearing the flag afterwards makes a second call harmless, which matters because LoadFile
	// and the close message both call this.
	if (pausedByDialog && IsGamePaused())
	{
		(void)PauseGame(0);
	}
	pausedByDialog = 0;
}

void CSaveLoadDialog::Init()
{
	i32 quickMarks[QuickSlots] = {};
	numbers.clear();
	listBox = dynamic_cast<CListBox*>(GetControl(eIdSaveList));
	ListSaveFiles(loadMode, fileNames, titles, numbers, quickMarks);
	SortSaveList(fileNames, titles, numbers, quickMarks);
	i32 remembered = -1;
	for (size_t i = 0; i < titles.size(); ++i)
	{
		if (listBox)
		{
			(void)listBox->InsertItem(listBox->Count(), titles[i].Text(), 0);
		}
		// The last match wins, so this ends on the entry sorted latest among the saves below
		// 40000. Unnumbered files and end-of-mission saves are not preselected.
		if (numbers[i] != -1 && numbers[i] < EndMissionFirst)
		{
			remembered = static_cast<i32>(i);
		}
	}
	if (loadMode)
	{
		WriteSaveListFile(fileNames, titles, numbers);
		if (listBox && remembered >= 0 && remembered < listBox->Count())
		{
			(void)listBox->SetCurSel(remembered);
			(void)listBox->EnsureVisible(remembered);
		}
	}
	else
	{
		// The title is kept in a field as well as in the edit control, because deleting a save may
		// have to put it back.
		RequestLevelNameWithTime(defaultTitle);
		SetControlText(eIdSaveTitle, defaultTitle.Text());
	}
	if (listBox)
	{
		SetFocusChild(listBox, 0);
	}
	// The flag is set only when this dialog caused the pause, so a game that was already paused
	// stays paused after the dialog closes.
	if (!IsGamePaused())
	{
		(void)PauseGame(1);
		pausedByDialog = 1;
	}
}

void CSaveLoadDialog::Save()
{
	char title[256] = {};
	(void)GetControlText(eIdSaveTitle, title, sizeof title);
	if (title[0] == '\0')
	{
		return;
	}
	// A selected entry means overwriting. The save then happens in PollAnswer after a yes, so this
	// call returns with the dialog still open.
	const i32 selected = SelectedEntry();
	if (selected >= 0)
	{
		questionIndex = selected;
		AskQuestion(1, titles[static_cast<size_t>(selected)].Text());
		return;
	}
	const i32 number = NextSaveNumber(numbers);
	CCountedString name;
	// The number is tested first, so no file name is requested for -1, the answer when every
	// number is taken.
	if (number < 0 || RequestSaveFileName(name, number).Length() == 0)
	{
		Report(Translate("translateSaveLoadErrorSaveMessage"));
		return;
	}
	if (!RequestSaveGame(name.Text(), title, 1))
	{
		// The player learns that nothing was saved and may try another title or slot.
		Report(Translate("translateSaveLoadErrorSaveMessage"));
		return;
	}
	SaveSucceeded();
	cancelled = 0;
	(void)Close(-1);
}

void CSaveLoadDialog::LoadFile(const char* file)
{
	fileToLoad = file;
	if (RequestLoadGame(file, 1))
	{
		loaded = 1;
		cancelled = 0;
		// Loading rebuilds the game screen, which may already have taken this dialog away without its close message:
		// the game it paused runs on from here.
		ResumeGame();
		(void)Close(-1);
		return;
	}
	// The running game (or the front end) stays as it was; the dialog stays open for another choice.
	Report(FormatWithText("translateSaveLoadErrorLoadMessage", FileNameOf(file)).c_str());
}

void CSaveLoadDialog::Load()
{
	const i32 selected = SelectedEntry();
	if (selected < 0 || selected >= static_cast<i32>(fileNames.size()))
	{
		return;
	}
	const char* file = fileNames[static_cast<size_t>(selected)].Text();
	CCountedString out;
	// The header is checked before anything is loaded. A valid one loads at once, a changed level
	// needs the player's consent, and every other code ends in an error message with the dialog
	// still open.
	const i32 code = RequestSaveGameInfo(file, out);
	if (code == eSaveHeaderValid)
	{
		LoadFile(file);
		return;
	}
	if (code == eSaveHeaderLandChanged)
	{
		cancelled = 1;
		fileToLoad = file;
		questionIndex = selected;
		AskQuestion(3, out.Text());
		return;
	}
	const std::string text = code == 3 || code == 4
								 ? FormatWithText("translateSaveLoadErrorMissingFileMessage", out.Text())
								 : std::string(Translate("translateSaveLoadErrorVersionMessage"));
	Report(text.c_str());
}

void CSaveLoadDialog::AskQuestion(i32 kind, const char* text)
{
	// Indexed by kind - 1, so the order must follow the question kinds and the kind must be 1, 2
	// or 3.
	static const char* const Keys[3] = {"translateSaveLoadOverwriteMessage", "translateSaveLoadDeleteMessage",
										"translateSaveLoadWarningLandChanged"};
	const std::string question = FormatWithText(Keys[kind - 1], text);
	// Reset before the box opens, because PollAnswer takes any value other than -1 as the player's
	// answer, including one left from an earlier question.
	SaveLoadAnswer = -1;
	CDialog* box = ShowMessageBox(question.c_str(), ButtonSetYesNo, nullptr, &SaveLoadAnswer, BoxLook(), nullptr, 0);
	if (!box)
	{
		pendingQuestion = 0;
		return;
	}
	pendingQuestion = kind;
	const i32 cx = (rect.left + rect.right) / 2;
	const i32 cy = (rect.top + rect.bottom) / 2;
	box->MoveTo(cx - box->rect.Width() / 2, cy - box->rect.Height() / 2, -1);
	(void)box->Show(5);
}

i32 CSaveLoadDialog::PollAnswer()
{
	if (!pendingQuestion)
	{
		return 0;
	}
	const i32 answer = SaveLoadAnswer;
	// Still waiting: answering 1 tells the timer handler that a question is open, and default
	// timer handling is skipped meanwhile.
	if (answer == -1)
	{
		return 1;
	}
	// The pending state is cleared before acting, since the action may close the dialog or open a
	// further box, and the same answer must not be used twice.
	const i32 question = pendingQuestion;
	pendingQuestion = 0;
	SaveLoadAnswer = -1;
	// A yes counts only while the entry asked about is still the selected one. Otherwise the
	// answer is dropped, so another save is not overwritten or deleted by mistake.
	if (answer != MessageBoxYes || SelectedEntry() != questionIndex || questionIndex < 0 ||
		questionIndex >= static_cast<i32>(fileNames.size()))
	{
		return 1;
	}
	const size_t entry = static_cast<size_t>(questionIndex);
	switch (question)
	{
	case 1:
	{
		// The title is read now and not when the question was asked, so the save gets the text the
		// edit control holds at this moment.
		char title[256] = {};
		(void)GetControlText(eIdSaveTitle, title, sizeof title);
		if (!RequestSaveGame(fileNames[entry].Text(), title, 1))
		{
			Report(Translate("translateSaveLoadErrorSaveMessage"));
			break;
		}
		SaveSucceeded();
		cancelled = 0;
		(void)Close(-1);
		break;
	}
	case 2:
		if (RequestDeleteSaveGame(fileNames[entry].Text()))
		{
			char title[256] = {};
			(void)GetControlText(eIdSaveTitle, title, sizeof title);
			// If the edit control still shows the deleted save's title, the default title returns.
			// This must run before the title is erased from the vector below.
			if (!loadMode && std::strcmp(title, titles[entry].Text()) == 0)
			{
				SetControlText(eIdSaveTitle, defaultTitle.Text());
			}
			if (listBox)
			{
				(void)listBox->DeleteItem(questionIndex);
			}
			// The list box row and the three vector entries go together; leaving one behind would
			// shift every later index against the others.
			fileNames.erase(fileNames.begin() + questionIndex);
			titles.erase(titles.begin() + questionIndex);
			numbers.erase(numbers.begin() + questionIndex);
		}
		break;
	case 3:
		LoadFile(fileNames[entry].Text());
		break;
	default:
		break;
	}
	return 1;
}

i32 SaveLoadDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	auto* self = dynamic_cast<CSaveLoadDialog*>(dialog);
	if (!self)
	{
		return DefaultDialogProc(dialog, type, id, parameter);
	}
	switch (type)
	{
	case DialogButton:
		if (id == 2)
		{
			self->cancelled = 1;
			(void)self->Close(-1);
		}
		else if (id == eIdLoadButton && self->loadMode)
		{
			self->Load();
		}
		else if (id == eIdSaveButton && !self->loadMode)
		{
			self->Save();
		}
		return 1;
	case DialogInit:
		self->Init();
		return 1;
	case DialogClosed:
	{
		self->ResumeGame();
		CDialog* background = self->background;
		// The field is emptied before the window is closed, so the destructor finds nothing left
		// to release.
		self->background = nullptr;
		if (background)
		{
			(void)background->Close(-1);
			background->Release();
		}
		// After a successful load no front-end screen is shown over the new game. A return screen
		// of -1 falls back to screen 0.
		if (self->loadMode && !self->loaded && GameMode == eModeFrontEnd)
		{
			(void)ShowFrontEndScreen(self->returnScreen == -1 ? 0 : self->returnScreen);
		}
		return 1;
	}
	case ListSelectionChanged:
	{
		const i32 selected = self->SelectedEntry();
		if (id == eIdSaveList && !self->loadMode && selected >= 0)
		{
			self->SetControlText(eIdSaveTitle, self->titles[static_cast<size_t>(selected)].Text());
		}
		return DefaultDialogProc(dialog, type, id, parameter);
	}
	case DialogLButtonDblClk:
		if (id == eIdSaveList && self->SelectedEntry() >= 0)
		{
			if (self->loadMode)
			{
				self->Load();
			}
			else
			{
				self->Save();
			}
		}
		return 1;
	case DialogKeyUp:
	{
		const u32 key = parameter & 0xFF;
		const i32 selected = self->SelectedEntry();
		if (key == 14)
		{
			// The list must have the focus, so that pressing this key while typing in the title
			// does not ask to delete a save.
			if (selected >= 0 && self->listBox && self->GetFocusChild(nullptr) == self->listBox)
			{
				self->questionIndex = selected;
				self->AskQuestion(2, self->titles[static_cast<size_t>(selected)].Text());
			}
		}
		else if (key == 1 && !self->loadMode && selected >= 0)
		{
			(void)self->listBox->SetCurSel(-1);
		}
		else if (key == 1)
		{
			self->cancelled = 1;
			(void)self->Close(-1);
		}
		else if (key == 28)
		{
			if (!self->loadMode)
			{
				self->Save();
			}
		}
		else
		{
			(void)DefaultDialogProc(dialog, type, id, parameter);
		}
		return 1;
	}
	case DialogTimer:
		if (!self->PollAnswer())
		{
			(void)DefaultDialogProc(dialog, type, id, parameter);
		}
		return 1;
	default:
		break;
	}
	return DefaultDialogProc(dialog, type, id, parameter);
}

CSaveLoadDialog* OpenSaveLoadDialog(i32 load, i32 returnScreen, CDialog* background)
{
	CSaveLoadDialog* dialog = new CSaveLoadDialog;
	dialog->loadMode = load ? 1 : 0;
	dialog->returnScreen = returnScreen;
	if (background)
	{
		background->AddRef();
		dialog->background = background;
	}
	if (!dialog->CreateFromResource(static_cast<u16>(load ? eLoadDialogResource : eSaveDialogResource), nullptr) ||
		dialog->Run(&SaveLoadDialogProc, 0, 1, 0) != 1)
	{
		// The only reference is given up, and the destructor then returns the one taken on the
		// background; the background itself stays open for the caller.
		dialog->Release();
		return nullptr;
	}
	if (returnScreen == -1)
	{
		i32 x = 0, y = 0;
		CenterInFreeScreenArea(dialog->rect.Width(), dialog->rect.Height(), x, y);
		dialog->MoveTo(x, y, -1);
		(void)dialog->Show(5);
	}
	// The window manager holds the running dialog.
	dialog->Release();
	return dialog;
}

namespace
{
// Drops the dialog pointer, because the hook's function type returns nothing.
void OpenFromMenu(i32 load, i32 returnScreen, CDialog* background)
{
	(void)OpenSaveLoadDialog(load, returnScreen, background);
}
} // namespace

void InstallSaveLoadDialog()
{
	FrontEndHooks.openSaveLoadDialog = &OpenFromMenu;
}
