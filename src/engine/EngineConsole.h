/** @file
 * The console entries of the 3D engine: its variables and commands, registered once at start-up after the console
 * exists. Main thread.
 */
#pragma once

/**
 * Registers "Display.Show", "Display.Clear", "Graph.Textures", "Graph.Texture.Reload.All",
 * "Graph.Texture.Reload.Objects", "Graph.Banners", "Graph.PlacementTest", "Graph.ShowSidecolor",
 * "Graph.Cursor.Size", the graphics variables ("Graph.Variri", "Graph.X1" ... "Graph.S2") and the drivers' entries
 * ("OpenGL.ShowInfo", "Glide.WakeUp", "Glide.FlipWait"). A name the console
 * holds already is left as it is. Nothing happens without a console.
 */
void RegisterEngineConsoleCommands();
