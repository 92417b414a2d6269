/*
 * Defines the one shared hook table, its members null until installed.
 */
#include "net/NetGameProgram.h"

SNetGameProgramHooks NetGameProgramHooks;
