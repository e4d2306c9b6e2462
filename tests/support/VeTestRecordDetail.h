// The detail of an error record, whatever catalogue text precedes it.
#ifndef VETESTRECORDDETAIL_H
#define VETESTRECORDDETAIL_H

#include "VeTestSupport.h"

#include <string>

// True when the record's third line ends with the detail (the catalogue text,
// empty or not, comes first).
inline bool VeTestHasDetail(const VeTestRecord& record, const std::string& detail)
{
    const std::string& line = record.textAndDetail;
    return line.size() >= detail.size() && line.compare(line.size() - detail.size(), detail.size(), detail) == 0;
}

#endif
