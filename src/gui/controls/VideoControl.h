/** @file
 * `CVideoControl`: a picture whose texture is a video. Each draw shows the video's picture of the moment; at the
 * end a looping control starts it again from the beginning, any other tells its root dialog with message
 * VideoEndedMessage (the control's id, parameter 0), again at every draw until the dialog hides it or closes its
 * stream. A control without an open stream draws its texture as it stands and reports nothing.
 *
 * Main thread only.
 */
#pragma once

#include "gui/controls/TexControl.h"
#include "sound/VideoStream.h"

/** State bit of a video control: the video starts again when it ends. */
constexpr u32 VideoLooping = 0x20000;
/** Style bit of a video control's template item that makes it loop. */
constexpr u32 VideoLoopStyle = 0x10000;
/** The message a video control sends its root dialog when its video has ended. */
constexpr u32 VideoEndedMessage = 19;

class CVideoControl : public CTexControl
{
public:
	/** Closes the stream. */
	~CVideoControl() override;

	void Draw(u32 flags) override;

	/**
	 * Creates the control over a new, black 256 x 256 texture, showing the part of it that @p sourceWord names
	 * (0: the full width and the top 191/255, a 4:3 picture). @p name is the video "Video\<name>.wd1", which must be
	 * a file of its own on disc; it runs at once, or stays stopped with WS_DISABLED. An empty name makes the control
	 * without a video. 1, or 0 when the control cannot be made or the video cannot be opened or started (the
	 * control then stays in its dialog without a stream).
	 */
	i32 Create(const char* name, u32 style, u32 sourceWord, const CRect& rect, CDialog* newOwner, i32 newId);

	CVideoStream stream;
};

/** Makes a video control for the control factory: the item's text is the video's name, not a translation key. */
i32 MakeVideoControl(CDialog* owner, const CRect& rect, u32 style, u32 exStyle, i32 id, const char* text);
/** Lets the control factory make video controls (dialog class "Video"); called once at start-up. */
void RegisterVideoControl();
