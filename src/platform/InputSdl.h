/** @file
 * What the window layer's event pump needs of the input layer's SDL side. Only src/platform includes this.
 */
#pragma once

union SDL_Event;

/**
 * Takes one event that the window layer's pump found on SDL's queue: a key, pointer, button or wheel event goes into
 * its device's buffer in the order it was handed over; others are ignored. Nothing while the devices are closed.
 */
void TakeInputEvent(const SDL_Event& event);

/** True for the event types that belong to the input layer rather than to the window. */
bool IsInputEvent(const SDL_Event& event);
