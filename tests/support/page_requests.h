#pragma once

#include "base/page_request.h"

// A request to load address, with everything else as a plain capture has it.
inline PageRequest RequestFor(const QString& address)
{
    PageRequest request;
    request.Address = address;
    return request;
}
