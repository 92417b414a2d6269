/*
 * Defines the one live options record, holding its start values until changed.
 */
#include "interface/LiveOptions.h"

SLiveOptions LiveOptions;
