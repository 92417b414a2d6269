#include "gui/controls/VideoControl.h"

#include "engine/texture/Texture.h"
#include "gui/Dialog.h"

namespace
{
/** The source of a video whose template gives none: the full width, the top 191/255 (256 x 192 of the texture). */
constexpr u32 VideoDefaultSource = 0x0000FFBF;
} // namespace

CVideoControl::~CVideoControl()
{
	stream.Close();
}

i32 CVideoControl::Create(const char* name, u32 style, u32 sourceWord, const CRect& rect, CDialog* newOwner, i32 newId)
{
	const u32 pictureStyle = style & ~(StyleDisabled | VideoLoopStyle);
	if (!CTexControl::Create("", pictureStyle, sourceWord ? sourceWord : VideoDefaultSource, rect, newOwner, newId))
	{
		return 0;
	}
	CTexture* picture = CreateTexture(VideoTextureSide, VideoTextureSide, 1, 0, nullptr);
	(void)SetTexture(picture, nullptr, nullptr);
	(void)ReleaseTexture(picture);
	if (style & VideoLoopStyle)
	{
		state |= VideoLooping;
	}
	if (name == nullptr || *name == 0)
	{
		return 1;
	}
	CCountedString path;
	if (GetVideoDiskPath(path, name).Length() == 0 || !OpenVideoStream(&stream, path.Text()))
	{
		return 0;
	}
	if (style & StyleDisabled)
	{
		(void)stream.SetRunning(0);
	}
	return 1;
}

void CVideoControl::Draw(u32 flags)
{
	// A control without an open stream (made without a video, or closed by its dialog) has nothing that ended.
	// A stopped stream keeps its last picture and answers 1: one that stopped at its end has ended all the same.
	if (stream.media != nullptr && (!stream.UploadFrame(texture) || stream.HasEnded()))
	{
		const bool restarted =
			(state & VideoLooping) && stream.SetRunning(1) && stream.Seek(0.0f) && stream.UploadFrame(texture);
		if (!restarted)
		{
			// The dialog may close on the report: the dialog and this control are held until it returns, and a
			// control that has left its dialog is not drawn.
			CDialog* root = RootDialog();
			if (root)
			{
				root->AddRef();
			}
			AddRef();
			(void)SendToRoot(VideoEndedMessage, 0);
			if ((state & ControlOpen) != 0 && (!root || root->IsOpen()))
			{
				CTexControl::Draw(flags);
			}
			Release();
			if (root)
			{
				root->Release();
			}
			return;
		}
	}
	CTexControl::Draw(flags);
}

i32 MakeVideoControl(CDialog* owner, const CRect& rect, u32 style, u32 exStyle, i32 id, const char* text)
{
	auto* control = new CVideoControl;
	const i32 made = control->Create(text, style, exStyle, rect, owner, id);
	// The owner's list holds the control when it was listed, also when its video failed.
	control->Release();
	return made;
}

void RegisterVideoControl()
{
	VideoControlMaker = MakeVideoControl;
}
