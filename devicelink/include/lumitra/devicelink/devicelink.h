#pragma once
// The device link: how the companion programs reach the Lumitra terminal.
//
// - Discovery: the model from "Connected TA", the COM port from the model's
//   Plug and Play keys, and a test open of that port (`ModelLookup`,
//   `GetComId`, `LocateTerminalPort`, `CheckCom`, `SetAttachedTo`).
// - The serial line in two forms: the synchronous connection that every
//   command transaction opens, sets up (`SetupCom`) and closes, and the
//   overlapped channel with its reader thread (`PortChannel`).
// - The AT command exchange: the final result (`ReadReply`, `ReplyCode`),
//   the firmware version (`QueryVersion`), the switch-type defaults
//   (`SendSwitchDefaults`) and the start-up probe (`ProbeTerminal`).
// - Traces for the developer, into the program's trace file.
//
// A port is held for one transaction only and released on every path; every
// read has a deadline. Nothing is thrown: results are booleans, optionals and
// small codes.

#include "lumitra/devicelink/commands.h"
#include "lumitra/devicelink/port_channel.h"
#include "lumitra/devicelink/port_lookup.h"
#include "lumitra/devicelink/probe.h"
#include "lumitra/devicelink/reply.h"
#include "lumitra/devicelink/switch_defaults.h"
#include "lumitra/devicelink/sync_connection.h"
#include "lumitra/devicelink/terminal_model.h"
#include "lumitra/devicelink/trace.h"
#include "lumitra/devicelink/version.h"
