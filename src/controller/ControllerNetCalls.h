/** @file
 * The game controller's answers to the program's side of a network game (net/NetControllerCalls.h): they go to the
 * current controller, GameController, and answer as with no game running while there is none. The program installs
 * them at start-up (SetNetControllerCalls); so does a test machine that starts its game by hand.
 */
#pragma once

class CNetControllerCalls;

/** The controller's calls; one object for the program's life. */
[[nodiscard]] CNetControllerCalls& GetControllerNetCalls();
