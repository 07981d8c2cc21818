// The web host's coordinate-system list, GET /proj4/proj4.json: a JSON array of {"name",
// "proj4"} objects naming the Chinese national systems (CGCS2000 and Beijing 1954 Gauss-Krüger
// zones), the WGS 84 UTM zones and the common world systems, with their definitions from the
// program's EPSG table. Besides the faults of reply_faults.h, armed faults (armed_faults.h):
//   error-page   a 500 reply with an HTML body
//   not-a-list   a 200 reply whose JSON is an object
#pragma once

#include "tools/standin_server/armed_faults.h"

#include <httplib.h>

#include <string>

namespace Tavrik::Standin {

// The list document.
std::string CoordinateSystemListDocument();

void AddCoordinateSystemListRoute(httplib::Server& server, ArmedFaults& faults);

}  // namespace Tavrik::Standin
