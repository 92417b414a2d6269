/*
 * Shows the searching, login and lobby screens with their profile dialog and message box, and
 * connects them to the lobby client. The callbacks at the end are plain functions that reach the
 * one CLobbyScreens object through a global. User input becomes calls to the client, and the
 * client reports back through the front-end methods, which change controls of the current screen.
 * The members dialog and screen say what is current, and most methods test them before touching a
 * control. A closed dialog keeps one reference in the retired list until Tick, so Tick has to be
 * called regularly, outside dialog callbacks.
 */
#include "net/LobbyScreens.h"

#include "base/CountedString.h"
#include "base/StringArray.h"
#include "base/TranslationTable.h"
#include "gui/Dialog.h"
#include "gui/MessageBox.h"
#include "gui/controls/Button.h"
#include "gui/controls/ComboBox.h"
#include "gui/controls/Edit.h"
#include "gui/controls/ListBox.h"
#include "net/LobbyClient.h"
#include "net/NetworkFlags.h"
#include "platform/DialogTemplate.h"

#include <cstdio>
#include <cstdlib>
#include <strings.h>

// Set by the constructor and cleared by the destructor; while it is null the callbacks fall back
// to default handling.
CLobbyScreens* LobbyScreens = nullptr;
// Both hooks start null; until they are installed OpenLobbyGameSession has only openSession to use
// and the lobby timer makes no session steps.
SLobbyGameHooks LobbyGameHooks;

namespace
{
/** The login screen's controls that only a new account shows. */
constexpr i32 NewAccountControls[] = {1411, 1412, 1405, 1413, 1406, 1414, 1407, 1415, 1408, 1416, 1409, 1418, 1243};
/** The three fields that a log-on disables until the server answers. */
constexpr i32 LoginFields[] = {eLoginName, eLoginPassword, eLoginPasswordAgain};
/** The tab order of the login screen's three fields; the last one leads back to the first. */
constexpr i32 LoginTabOrder[] = {eLoginName, eLoginPassword, eLoginPasswordAgain};

/** The resource names of the searching, login and lobby screens, by screen number. */
const char* ScreenResource(i32 screen)
{
	// The null answer is used as a test as well: CloseScreen builds a dialog only for numbers that
	// have a resource here, and merely records the others.
	switch (screen)
	{
	case eScreenSearching:
		return "DIALOG8A";
	case eScreenLogin:
		return "DIALOG8B";
	case eScreenLobby:
		return "DIALOG8C";
	default:
		return nullptr;
	}
}

/**
 * What the front end's common screen callback does after a screen's own callback: a command whose id is at most
 * 0x1FF that the screen let through closes the screen; the id's low five bits name the screen shown next.
 */
template <DialogProc Proc>
i32 ScreenShellProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	// The screen's own callback runs first, so its zero result can veto the change of screen.
	const i32 result = Proc(dialog, type, id, parameter);
	// The callback may itself have closed or replaced the screen; comparing the dialogs then
	// prevents closing its successor. The old dialog is still referenced by the retired list, so
	// its address is not reused meanwhile. Example: id 0x2B is within the limit and 0x2B & 0x1F is
	// 11, the login screen.
	if (result && type == DialogButton && id > 0 && id <= 0x1FF && LobbyScreens &&
		LobbyScreens->ScreenDialog() == dialog)
	{
		LobbyScreens->CloseScreen(id & 0x1F);
	}
	return result;
}

// ShowScreen has already turned away numbers without a resource, so the default case stands for
// the lobby screen.
DialogProc ScreenProc(i32 screen)
{
	switch (screen)
	{
	case eScreenSearching:
		return ScreenShellProc<LobbySearchProc>;
	case eScreenLogin:
		return ScreenShellProc<LobbyLoginProc>;
	default:
		return ScreenShellProc<LobbyDialogProc>;
	}
}

// Null for a missing dialog, a missing control or a control of another type; callers treat all
// three as "not there" and do nothing.
template <class T>
T* ControlOf(CDialog* dialog, i32 id)
{
	return dialog ? dynamic_cast<T*>(dialog->GetControl(id)) : nullptr;
}

void ShowControl(CDialog* dialog, i32 id, bool show)
{
	if (CControl* control = dialog ? dialog->GetControl(id) : nullptr)
	{
		(void)control->Show(show ? 1 : 0);
	}
}

void EnableControl(CDialog* dialog, i32 id, bool enable)
{
	if (CControl* control = dialog ? dialog->GetControl(id) : nullptr)
	{
		(void)control->Enable(enable ? 1 : 0);
	}
}

/** The translation of @p key split at ';' into the list of combo box @p id. */
void FillCombo(CDialog* dialog, i32 id, const char* key)
{
	CComboBox* combo = ControlOf<CComboBox>(dialog, id);
	if (!combo || !combo->list)
	{
		return;
	}
	combo->list->ResetContent();
	(void)combo->list->AddStrings(CStringArray(Translate(key), ';'));
}

// -1 when the combo box or its list is missing, so callers need only test for a negative number.
i32 ComboSelection(CDialog* dialog, i32 id)
{
	const CComboBox* combo = ControlOf<CComboBox>(dialog, id);
	return combo && combo->list ? combo->list->selection : -1;
}

/** Limits edit box @p id to @p length characters. */
void LimitEdit(CDialog* dialog, i32 id, i32 length)
{
	if (CEdit* edit = ControlOf<CEdit>(dialog, id))
	{
		edit->maxLength = length;
	}
}

// A missing button counts as not checked.
bool Checked(CDialog* dialog, i32 id)
{
	const CButton* button = ControlOf<CButton>(dialog, id);
	return button && button->GetCheck();
}

void Check(CDialog* dialog, i32 id, bool on)
{
	if (CButton* button = ControlOf<CButton>(dialog, id))
	{
		button->SetCheck(on ? 1 : 0);
	}
}

/** The text of an edit box, at most @p limit bytes. */
std::string EditText(CDialog* dialog, i32 id, i32 limit)
{
	// Works on the control base class, so it is not limited to edit boxes. A missing control or a
	// null text reads as an empty string.
	CControl* control = dialog ? dialog->GetControl(id) : nullptr;
	const char* text = control ? control->GetWindowText() : nullptr;
	std::string out = text ? text : "";
	if (out.size() > static_cast<size_t>(limit))
	{
		out.resize(static_cast<size_t>(limit));
	}
	return out;
}

/** Empties a password field, overwriting the bytes it held first. */
void ClearSecret(CDialog* dialog, i32 id)
{
	if (CEdit* edit = ControlOf<CEdit>(dialog, id))
	{
		std::string blank(static_cast<size_t>(edit->text.Length()), ' ');
		(void)edit->SetWindowText(blank.c_str());
		(void)edit->SetWindowText("");
	}
}

/** Wipes and empties a secret held in a string. */
void Wipe(std::string& secret)
{
	// Writing through a volatile pointer keeps the compiler from dropping stores that nothing
	// reads again. The bytes must go before clear(), which sets the length to 0 and so hides how
	// many there were.
	volatile char* bytes = secret.data();
	for (size_t i = 0; i < secret.size(); ++i)
	{
		bytes[i] = 0;
	}
	secret.clear();
}

/** The translation of @p key with its placeholders filled from @p args (at most two are used). */
std::string FormatKey(const char* key, const std::vector<std::string>& args)
{
	CCountedString out;
	// Missing arguments are passed as null pointers. The pointers lead into args, which outlives
	// the formatting call.
	const char* a = args.size() > 0 ? args[0].c_str() : nullptr;
	const char* b = args.size() > 1 ? args[1].c_str() : nullptr;
	(void)FormatTranslatedText(out, key, a, b, static_cast<const char*>(nullptr));
	return out.Text();
}

/** A number written as decimal text. */
std::string Decimal(i32 value)
{
	// The longest value, -2147483648, takes 11 characters and the terminator, so 16 bytes hold any
	// i32.
	char text[16];
	std::snprintf(text, sizeof text, "%i", value);
	return text;
}
} // namespace

CLobbyScreens::CLobbyScreens()
{
	LobbyScreens = this;
}

CLobbyScreens::~CLobbyScreens()
{
	// The box goes first so that it can no longer answer into the client, then the profile dialog
	// before the screen it was opened over. Tick then releases what Retire queued. The global is
	// cleared last, so a callback run during these closes still finds the object, and only if no
	// later object has taken it over.
	DropMessageBox();
	if (profileDialog)
	{
		Retire(profileDialog, -1);
	}
	if (dialog)
	{
		Retire(dialog, 0);
	}
	Tick();
	if (LobbyScreens == this)
	{
		LobbyScreens = nullptr;
	}
}

i32 CLobbyScreens::ShowScreen(i32 screenNumber)
{
	const char* resource = ScreenResource(screenNumber);
	CDialogTemplate dialogTemplate;
	// Loading comes before the old dialog is retired: an unknown number or an unloadable template
	// answers 0 and leaves the present screen up.
	if (!resource || !LoadDialogTemplate(CResourceName{0, resource}, &dialogTemplate))
	{
		return 0;
	}
	if (dialog)
	{
		Retire(dialog, 0);
	}
	CDialog* made = new CDialog;
	if (made->CreateFromTemplate(dialogTemplate, nullptr) != 1)
	{
		made->Release();
		return 0;
	}
	// The screen is current while its init message runs: the lobby screen's init fills its lists through the client.
	dialog = made;
	screen = screenNumber;
	// When the dialog does not run, both members set above are taken back before the reference is
	// released; otherwise dialog would point at a released object.
	if (made->Run(ScreenProc(screenNumber), 0, 0, 0) != 1)
	{
		dialog = nullptr;
		screen = -1;
		made->Release();
		return 0;
	}
	return 1;
}

void CLobbyScreens::Retire(CDialog*& which, i32 result)
{
	// The member is cleared through the reference before Close is called, so code reached from the
	// close already sees the screen as gone and cannot retire it twice. The pointer passed in must
	// not be null.
	CDialog* closing = which;
	which = nullptr;
	// The screens' own reference is released at Tick: the close may come from inside the dialog's own callback.
	retired.push_back(closing);
	(void)closing->Close(result);
}

void CLobbyScreens::Adopt(CDialog* shown, i32 screenNumber)
{
	// For a dialog created elsewhere. It gets a reference of its own here, because Retire and Tick
	// will later release one. Adopting the current dialog again changes just the screen number. A
	// dialog that differs from the current one must not be null.
	if (dialog != shown)
	{
		if (dialog)
		{
			Retire(dialog, 0);
		}
		shown->AddRef();
		dialog = shown;
	}
	screen = screenNumber;
}

void CLobbyScreens::Disown(CDialog* closed)
{
	// The profile dialog is closed whichever dialog was passed in.
	if (profileDialog)
	{
		Retire(profileDialog, -1);
	}
	// The dialog is closing by other means, so Close is not called again; only this object's
	// reference is queued for Tick.
	if (closed && closed == dialog)
	{
		dialog = nullptr;
		screen = -1;
		retired.push_back(closed);
	}
}

void CLobbyScreens::Tick()
{
	if (messageBox && !messageBox->IsOpen())
	{
		DropMessageBox();
	}
	std::vector<CDialog*> done;
	// The list is swapped out before the loop: if a release leads to another Retire, that one
	// lands in the emptied member and waits for the next Tick instead of disturbing the iteration.
	done.swap(retired);
	for (CDialog* closed : done)
	{
		closed->Release();
	}
}

i32 CLobbyScreens::CurrentScreen()
{
	return screen;
}

void CLobbyScreens::CloseScreen(i32 result)
{
	if (dialog)
	{
		Retire(dialog, result);
	}
	if (profileDialog)
	{
		Retire(profileDialog, -1);
	}
	// The number is recorded even when no dialog is built here. Result 4, the connection screen,
	// has no resource, so only screen changes; result 12 goes on to ShowScreen and ends as -1 if
	// that fails.
	screen = result;
	if (ScreenResource(result) && !ShowScreen(result))
	{
		screen = -1;
	}
}

bool CLobbyScreens::NetworkGameRunning()
{
	// States 2 and 3, a session still being created or joined, do not count as running yet.
	return (NetworkFlags & eSessionStateMask) >= 4;
}

void CLobbyScreens::AddLobbyTextLine(const std::string& text)
{
	// A non-null list implies a non-null dialog, which is why the next test may use dialog
	// directly.
	CListBox* list = screen == eScreenLobby ? ControlOf<CListBox>(dialog, eLobbyTextList) : nullptr;
	if (!list || !dialog->IsOpen() || (dialog->dialogState & DialogHidden))
	{
		return;
	}
	// Dropping the oldest line at the limit keeps the list at no more than LobbyTextRows lines,
	// and the scroll below brings the newest one into view.
	if (list->Count() >= LobbyTextRows)
	{
		(void)list->DeleteItem(0);
	}
	(void)list->InsertItem(list->Count(), text.c_str(), 0);
	(void)list->EnsureVisible(list->Count() - 1);
}

void CLobbyScreens::ShowLobbyText(const char* key, const std::vector<std::string>& args)
{
	AddLobbyTextLine(FormatKey(key, args));
}

void CLobbyScreens::SetLobbyTitle(const std::string& channel)
{
	// ShowScreen sets the screen number before the init message runs, so this already works when
	// called from the lobby screen's init.
	if (screen == eScreenLobby)
	{
		SetText(eLobbyTitle, FormatKey("translateBNChannel_s", {channel}));
	}
}

int CLobbyScreens::UpdateLobbyRow(ELobbyListKind kind, const std::string& name, bool hadOld, bool hasNew)
{
	CListBox* list = screen == eScreenLobby ? ControlOf<CListBox>(dialog, eLobbyNameList) : nullptr;
	if (!list)
	{
		return 0;
	}
	// The lobby screen is there, so the answer is still 1. Nothing is lost by skipping the row:
	// FillKindList rebuilds the list from the client's map when the user switches to that kind.
	if (kind != shownKind)
	{
		return 1;
	}
	// A record that existed and still exists needs no change, because a row shows the name alone.
	if (!hadOld && hasNew)
	{
		(void)list->InsertItem(list->Count(), name.c_str(), 0);
	}
	else if (hadOld && !hasNew)
	{
		const i32 row = list->FindStringPrefix(-1, name.c_str());
		if (row >= 0)
		{
			(void)list->DeleteItem(row);
			// The deleted row may have been the selected one, so the whisper button's state is
			// worked out again.
			if (kind == eLobbyUsers)
			{
				OnNameSelected();
			}
		}
	}
	else if (!hadOld && !hasNew)
	{
		list->ResetContent();
	}
	return 1;
}

void CLobbyScreens::ShowLobbyMessageBox(const std::string& text)
{
	// The text is used as a translation key, without arguments.
	const std::string shown = FormatKey(text.c_str(), {});
	DropMessageBox();
	// The box writes its answer into the client's word, which OnSearchMessage polls on the timer.
	// Without a client there is no slot and the answer is not kept.
	i32* answer = client ? &client->LobbyMessageBoxResult : nullptr;
	messageBox = ShowMessageBox(shown.c_str(), 0, nullptr, answer, nullptr, nullptr, 0);
	if (messageBox)
	{
		// An own reference, so that Tick can ask IsOpen and DropMessageBox can clear the slot
		// after the user has closed the box.
		messageBox->AddRef();
	}
	else if (answer)
	{
		*answer = MessageBoxOk; // nothing could be shown: taken as answered
	}
}

void CLobbyScreens::DropMessageBox()
{
	if (messageBox)
	{
		// The box answers into the client's word: it must not outlive the client it was shown for.
		messageBox->answerSlot = nullptr;
		messageBox->Release();
		messageBox = nullptr;
	}
}

void CLobbyScreens::Attach(CLobbyClient* lobbyClient)
{
	// Attaching the same client again keeps its open box. The pointer is only stored, so another
	// client or null has to be attached before the present one is destroyed.
	if (lobbyClient != client)
	{
		DropMessageBox();
	}
	client = lobbyClient;
}

void CLobbyScreens::ShowSimilarNames(bool show, const std::vector<std::string>& names)
{
	if (screen != eScreenLogin)
	{
		return;
	}
	if (CListBox* list = ControlOf<CListBox>(dialog, eLoginSimilarList))
	{
		// Cleared in either case, so names from an earlier refusal do not mix with the new ones.
		list->ResetContent();
		for (const std::string& name : names)
		{
			(void)list->InsertItem(list->Count(), name.c_str(), 0);
		}
	}
	ShowControl(dialog, eLoginSimilarList, show);
	ShowControl(dialog, eLoginSimilarCaption, show);
}

void CLobbyScreens::EnableLoginControls()
{
	// Undoes the disabling done by LogOn. By the time the answer arrives the user may be on
	// another screen, whose controls must stay as they are.
	if (screen != eScreenLogin)
	{
		return;
	}
	EnableControl(dialog, eLoginButton, true);
	for (i32 id : LoginFields)
	{
		EnableControl(dialog, id, true);
	}
}

int CLobbyScreens::OpenLobbyGameSession(const std::string& game, const std::string& password, u32 address,
										const std::string& guid)
{
	// A set openSession takes precedence over the installed hook. The hook also needs a client,
	// since it receives it by reference; without either the answer is 0, a failure.
	if (openSession)
	{
		return openSession(game, password, address, guid);
	}
	return LobbyGameHooks.open && client ? LobbyGameHooks.open(*this, *client, game, password, address, guid) : 0;
}

std::string CLobbyScreens::ControlText(i32 id) const
{
	return EditText(dialog, id, MaxEditLength);
}

void CLobbyScreens::SetText(i32 id, const std::string& text)
{
	if (dialog)
	{
		dialog->SetControlText(id, text.c_str());
	}
}

// ---- Searching screen ----

i32 CLobbyScreens::OnSearchMessage(u32 type)
{
	// The user answered the server's refusal: the placeholder goes, and with it the way back to the connection screen.
	if (type == DialogTimer && client && client->LobbyMessageBoxResult != -1)
	{
		// -1 means that the box is still unanswered; any other value is an answer.
		client->RemoveLobbyPlaceholder();
	}
	return 1;
}

// ---- Login screen ----

void CLobbyScreens::ShowNewAccountControls(bool show)
{
	for (i32 id : NewAccountControls)
	{
		ShowControl(dialog, id, show);
	}
}

i32 CLobbyScreens::OnLoginMessage(u32 type, i32 id, u32 parameter)
{
	switch (type)
	{
	case DialogInit:
		FillCombo(dialog, eLoginGender, "translateM_F");
		// Two characters keep a typed age at 99 or below, which fits the u8 it is stored in.
		LimitEdit(dialog, eLoginAge, 2);
		LimitEdit(dialog, eLoginPassword, LobbyPasswordMaximum);
		LimitEdit(dialog, eLoginPasswordAgain, LobbyPasswordMaximum);
		// The stored account name decides the starting mode. With an empty name "new account" is
		// checked and its extra controls show; with a name, "existing account" is checked, the
		// name is filled in and the extras are hidden.
		Check(dialog, eLoginNewAccount, account.empty());
		Check(dialog, eLoginExistingAccount, !account.empty());
		if (!account.empty())
		{
			SetText(eLoginName, account);
		}
		ShowNewAccountControls(account.empty());
		break;
	case DialogButton:
		if (id == eLoginNewAccount)
		{
			ShowNewAccountControls(true);
		}
		else if (id == eLoginExistingAccount)
		{
			// Going back to the existing account replaces whatever was typed as a name with the
			// stored one.
			SetText(eLoginName, account);
			ShowNewAccountControls(false);
		}
		else if (id == eLoginButton)
		{
			LogOn();
		}
		break;
	case DialogAllowChar:
		if (parameter == '\t')
		{
			for (size_t i = 0; i < std::size(LoginTabOrder); ++i)
			{
				// The remainder wraps the order around: from the third field, (2 + 1) % 3 gives 0,
				// the name field. Answering 0 keeps the tab out of the text. Tabs in other
				// controls get the default handling.
				if (LoginTabOrder[i] == id)
				{
					CControl* next = dialog->GetControl(LoginTabOrder[(i + 1) % std::size(LoginTabOrder)]);
					if (next)
					{
						next->RequestFocus(0);
					}
					return 0;
				}
			}
		}
		// A quote would end the name early in the server's lines.
		if (parameter == '"' && id == eLoginName)
		{
			// The sound is optional; the quote is refused with or without it.
			if (refusalSound)
			{
				refusalSound();
			}
			return 0;
		}
		break;
	default:
		break;
	}
	return DefaultDialogProc(dialog, type, id, parameter);
}

void CLobbyScreens::LogOn()
{
	std::string password = EditText(dialog, eLoginPassword, LobbyPasswordMaximum);
	std::string again = EditText(dialog, eLoginPasswordAgain, LobbyPasswordMaximum);
	const bool newAccount = Checked(dialog, eLoginNewAccount);
	// The second password counts only while "existing account" is not checked. On a mismatch
	// nothing is sent, both fields are emptied and the controls stay enabled for another try.
	if (password != again && !Checked(dialog, eLoginExistingAccount))
	{
		ClearSecret(dialog, eLoginPassword);
		ClearSecret(dialog, eLoginPasswordAgain);
		Wipe(password);
		Wipe(again);
		return;
	}
	Wipe(again);
	SLobbyLogin login;
	login.name = ControlText(eLoginName);
	// Tested before anything is disabled, so the user can simply enter a name and press the button
	// again.
	if (login.name.empty())
	{
		Wipe(password);
		return;
	}
	// Keeps a second login from being started while this one is unanswered. EnableLoginControls
	// opens the fields again.
	EnableControl(dialog, eLoginButton, false);
	for (i32 fieldId : LoginFields)
	{
		EnableControl(dialog, fieldId, false);
	}
	ShowControl(dialog, eLoginSimilarList, false);
	ShowControl(dialog, eLoginSimilarCaption, false);
	login.password = password;
	Wipe(password);
	login.newAccount = newAccount;
	if (newAccount)
	{
		login.email = ControlText(eLoginEmail);
		login.location = ControlText(eLoginLocation);
		login.age = static_cast<u8>(std::atoi(ControlText(eLoginAge).c_str()));
		const i32 gender = ComboSelection(dialog, eLoginGender);
		// No selection (-1) is sent as 0xFF, "not given"; otherwise the row number is the value.
		login.gender = gender < 0 ? 0xFF : static_cast<u8>(gender);
		login.description = ControlText(eLoginDescription);
	}
	// Emptied before the send, while dialog is still the login screen whatever the client does
	// during the call.
	ClearSecret(dialog, eLoginPassword);
	ClearSecret(dialog, eLoginPasswordAgain);
	// A missing client counts as a failed send. The password copy in login is wiped right after
	// the call, whether it succeeded or not.
	const int sent = client ? client->SendLobbyLogin(login) : 0;
	Wipe(login.password);
	if (!sent)
	{
		// A name the client refuses while the connection stands: the fields open again for a corrected one.
		if (client && !client->LobbyConnections.empty())
		{
			EnableLoginControls();
			return;
		}
		// Without a client or a connection there is nothing to retry on, so the user goes back to
		// the connection screen.
		CloseScreen(eScreenConnection);
	}
}

// ---- Lobby screen ----

std::string CLobbyScreens::SelectedName() const
{
	const CListBox* list = ControlOf<CListBox>(dialog, eLobbyNameList);
	CCountedString text;
	// No list, no selection and a failed read all give an empty name, which callers take as
	// "nothing selected".
	if (!list || list->selection < 0 || list->GetItemText(list->selection, text) < 0)
	{
		return std::string();
	}
	return text.Text();
}

void CLobbyScreens::FillKindList()
{
	CListBox* list = ControlOf<CListBox>(dialog, eLobbyNameList);
	if (!list || !client)
	{
		return;
	}
	list->ResetContent();
	// Generic because the three maps hold different record types; only the key, the name, is used.
	// Rows follow the map's own order, while UpdateLobbyRow later appends at the end.
	auto append = [list](const auto& map)
	{
		for (auto* node = map.First(); node; node = map.Next(node))
		{
			(void)list->InsertItem(list->Count(), node->key.Text(), 0);
		}
	};
	switch (shownKind)
	{
	case eLobbyUsers:
		append(client->users);
		if (list->Count() > 0)
		{
			(void)list->SetCurSel(0);
		}
		// Called directly so that the whisper button is also set when the list is empty and
		// nothing could be selected.
		OnNameSelected();
		break;
	case eLobbyChannels:
		append(client->channels);
		break;
	case eLobbyGames:
		append(client->games);
		break;
	}
}

void CLobbyScreens::OnNameSelected()
{
	if (shownKind == eLobbyUsers)
	{
		const std::string name = SelectedName();
		// Whispering needs a selected user other than the own account.
		EnableControl(dialog, eLobbyWhisper, !name.empty() && name != account);
	}
}

i32 CLobbyScreens::OnLobbyMessage(u32 type, i32 id, u32 parameter)
{
	// Any session state other than 0 makes the screen busy: buttons, typed characters and double
	// clicks are then refused, apart from the two set-up commands below.
	const bool busy = (NetworkFlags & eSessionStateMask) != 0;
	switch (type)
	{
	case DialogInit:
	{
		// A plain assignment: flags left from an earlier session are replaced, not added to.
		NetworkFlags = eNetworkLobbyGame;
		// Has to agree with the selector, whose row 0 is chosen below.
		shownKind = eLobbyUsers;
		FillCombo(dialog, eLobbyKindSelector, "translateUsers_Channels_Games");
		if (CComboBox* combo = ControlOf<CComboBox>(dialog, eLobbyKindSelector))
		{
			(void)combo->SetCurSel(0);
		}
		if (client)
		{
			// The order matters. The title and the names are read after the client has handled the
			// opening. OnLobbyScreenShown comes last, because rows added before FillKindList would
			// be wiped when it resets the list.
			client->OnLobbyScreenOpened();
			SetLobbyTitle(client->CurrentLobbyChannel);
			FillKindList();
			client->OnLobbyScreenShown();
		}
		return 1;
	}
	case DialogButton:
	{
		if (busy)
		{
			// Ids 6 and 7 answer 1, so ScreenShellProc goes on to close the lobby for that set-up
			// screen. Every other button answers 0, which also stops it from changing the screen.
			return id == eScreenHostSetup || id == eScreenClientSetup ? 1 : 0;
		}
		const std::string input = ControlText(eLobbyInput);
		const std::string name = SelectedName();
		if (!client)
		{
			return 1;
		}
		switch (id)
		{
		case eLobbyWhisper:
			// The own account is excluded only in the user list, since a channel or game may bear
			// the same name. If nothing is sent the input stays.
			if (!name.empty() && !input.empty() && !(shownKind == eLobbyUsers && name == account))
			{
				(void)client->SendWhisper(shownKind, name, input);
				SetText(eLobbyInput, "");
			}
			return 1;
		case eLobbyChannelButton:
		case eLobbyCreate:
		case eLobbyJoin:
			if (!input.empty())
			{
				(void)(id == eLobbyChannelButton ? client->SendJoinChannel(input)
					   : id == eLobbyCreate      ? client->SendCreateGame(input)
												 : client->SendJoinGame(input));
				SetText(eLobbyInput, "");
			}
			return 1;
		default:
			// Answering 1 lets ScreenShellProc carry out the commands that change the screen.
			return 1;
		}
	}
	case ComboChanged:
	{
		const i32 kind = ComboSelection(dialog, eLobbyKindSelector);
		// The selector's rows are numbered like ELobbyListKind, so the translated text must list
		// users, channels and games in that order. The range test also rejects -1, no selection,
		// before the cast.
		if (id == eLobbyKindSelector && kind >= eLobbyUsers && kind <= eLobbyGames)
		{
			shownKind = static_cast<ELobbyListKind>(kind);
			FillKindList();
		}
		return 1;
	}
	case ListSelectionChanged:
		if (id == eLobbyNameList)
		{
			OnNameSelected();
		}
		return 1;
	case DialogLButtonDblClk:
	{
		const std::string name = SelectedName();
		if (busy || id != eLobbyNameList || name.empty() || !client)
		{
			return 1;
		}
		(void)(shownKind == eLobbyUsers      ? client->SendWhois(name)
			   : shownKind == eLobbyChannels ? client->SendJoinChannel(name)
											 : client->SendJoinGame(name));
		return 1;
	}
	case DialogAllowChar:
		return busy ? 0 : 1;
	case DialogTimer:
	{
		// A lobby game's session still being made or looked for: its next step, which may close the screen.
		CDialog* shown = dialog;
		const u32 sessionState = NetworkFlags & eSessionStateMask;
		if ((sessionState == 2 || sessionState == 3) && client && LobbyGameHooks.step)
		{
			LobbyGameHooks.step(*this, *client);
		}
		// If the step closed or replaced the screen, dialog no longer equals the saved pointer and
		// the default handling is skipped, as this timer message belonged to the old dialog.
		return dialog == shown ? DefaultDialogProc(dialog, type, id, parameter) : 1;
	}
	case EditEnter:
		if (id == eLobbyInput && client)
		{
			(void)client->SendLobbyLine(ControlText(eLobbyInput));
			SetText(eLobbyInput, "");
		}
		return 0;
	default:
		return DefaultDialogProc(dialog, type, id, parameter);
	}
}

// ---- Profile dialog ----

void CLobbyScreens::OpenProfile(const SLobbyProfile& shownProfile)
{
	CDialogTemplate dialogTemplate;
	if (screen != eScreenLobby || !LoadDialogTemplate(MakeIntResource(LobbyProfileResource), &dialogTemplate))
	{
		return;
	}
	if (profileDialog)
	{
		Retire(profileDialog, -1);
	}
	// Copied into the member because FillProfile reads it later, from the dialog's init message.
	profile = shownProfile;
	CDialog* made = new CDialog;
	// Set before Run for the same reason: FillProfile finds the dialog through this member.
	profileDialog = made;
	if (made->CreateFromTemplate(dialogTemplate, nullptr) != 1 || made->Run(LobbyProfileProc, 0, 1, 0) != 1)
	{
		profileDialog = nullptr;
		made->Release();
		return;
	}
}

void CLobbyScreens::FillProfile()
{
	CDialog* box = profileDialog;
	FillCombo(box, eLoginGender, "translateM_F");
	LimitEdit(box, eLoginAge, 2);
	// The dialog shares the login screen's control ids for email, location, age and description.
	// Games played is a sum, not a value from the server: 5 victories, 3 defeats and 1
	// disconnection show as 9.
	const std::pair<i32, std::string> texts[] = {
		{eProfileUser, profile.name},
		{eProfileSecond, profile.second},
		{eLoginEmail, profile.email},
		{eLoginLocation, profile.location},
		{eLoginAge, Decimal(profile.age)},
		{eLoginDescription, profile.description},
		{eProfilePlayed, Decimal(profile.victories + profile.defeats + profile.disconnections)},
		{eProfileVictories, Decimal(profile.victories)},
		{eProfileDefeats, Decimal(profile.defeats)},
		{eProfileDisconnections, Decimal(profile.disconnections)},
		{eProfileRank, Decimal(profile.rank)},
		{eProfileLastPlayed, Decimal(profile.lastPlayed)},
	};
	for (const auto& [id, text] : texts)
	{
		box->SetControlText(id, text.c_str());
	}
	// Only 0 and 1 are rows of the combo box; another value, such as 0xFF, leaves it without a
	// selection made here.
	if (profile.gender <= 1)
	{
		if (CComboBox* combo = ControlOf<CComboBox>(box, eLoginGender))
		{
			(void)combo->SetCurSel(profile.gender);
		}
	}
	// Compared without regard to case. The own profile gets editable fields with the update and
	// close buttons; anyone else's is read-only with a close button of its own.
	const bool own = !account.empty() && strcasecmp(profile.name.c_str(), account.c_str()) == 0;
	ShowControl(box, eProfileUpdate, own);
	ShowControl(box, eProfileClose, own);
	ShowControl(box, eProfileCloseOther, !own);
	for (i32 id : {eLoginEmail, eLoginLocation, eLoginAge, eLoginGender, eLoginDescription})
	{
		EnableControl(box, id, own);
	}
}

void CLobbyScreens::SendProfileUpdate()
{
	SLobbyProfile update;
	// The name comes from the stored account, not from the dialog, so an update names the own
	// account.
	update.name = account;
	update.email = EditText(profileDialog, eLoginEmail, MaxEditLength);
	update.location = EditText(profileDialog, eLoginLocation, MaxEditLength);
	update.age = static_cast<u8>(std::strtol(EditText(profileDialog, eLoginAge, 2).c_str(), nullptr, 0));
	update.description = EditText(profileDialog, eLoginDescription, MaxEditLength);
	const i32 gender = ComboSelection(profileDialog, eLoginGender);
	update.gender = gender < 0 ? 0xFF : static_cast<u8>(gender);
	if (client)
	{
		(void)client->SendProfileUpdate(update);
	}
}

i32 CLobbyScreens::OnProfileMessage(u32 type, i32 id)
{
	if (type == DialogInit)
	{
		FillProfile();
	}
	else if (type == DialogButton && (id == eProfileClose || id == eProfileCloseOther) && profileDialog)
	{
		// This runs inside the dialog's own callback; the reference queued by Retire keeps the
		// dialog alive for the default handling that follows in LobbyProfileProc.
		Retire(profileDialog, -1);
		return 1;
	}
	else if (type == DialogButton && id == eProfileUpdate)
	{
		SendProfileUpdate();
	}
	return 1;
}

// ---- Callbacks ----

i32 LobbySearchProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	if (LobbyScreens)
	{
		(void)LobbyScreens->OnSearchMessage(type);
	}
	// OnSearchMessage may have led to the screen being closed, but the dialog stays referenced
	// until Tick, so it can still be passed on. Messages other than the timer are simply accepted.
	return type == DialogTimer ? DefaultDialogProc(dialog, type, id, parameter) : 1;
}

i32 LobbyLoginProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	return LobbyScreens ? LobbyScreens->OnLoginMessage(type, id, parameter)
						: DefaultDialogProc(dialog, type, id, parameter);
}

i32 LobbyDialogProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	return LobbyScreens ? LobbyScreens->OnLobbyMessage(type, id, parameter)
						: DefaultDialogProc(dialog, type, id, parameter);
}

i32 LobbyProfileProc(CDialog* dialog, u32 type, i32 id, u32 parameter)
{
	if (LobbyScreens)
	{
		(void)LobbyScreens->OnProfileMessage(type, id);
	}
	// The result of OnProfileMessage is ignored: the default handling runs for every message and
	// gives the answer.
	return DefaultDialogProc(dialog, type, id, parameter);
}
