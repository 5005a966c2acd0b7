#pragma once
// The framework's small shared routines in one include: state codes, XML
// date-times and time zones, access-key parts and code validators, XML text.

#include "fisChaveAcesso.h"
#include "fisTimeZone.h"
#include "fisUF.h"
#include "fisXmlTexto.h"
