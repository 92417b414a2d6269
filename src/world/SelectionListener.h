/** @file
 * What the world tells the program's selection: a selected object changed owner, so that the selection can let it
 * go or move it between the players' lists. The program installs the game controller's at start-up; null tells
 * nobody.
 *
 * Game thread and main thread, under the world semaphore.
 */
#pragma once

class CWorldObject;

/** Called by CActive::ChangeOwner for a selected object, after its new owner is set. */
extern void (*SelectedOwnerChangedListener)(CWorldObject* object);
