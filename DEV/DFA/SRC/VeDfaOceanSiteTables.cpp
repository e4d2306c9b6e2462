// @(#) VELMORAN VeDfaOceanSiteTables.cpp 1.1 08/10/24
#include "VeDfaOceanSiteTables.h"

// Nothing in the code reads this string; the attribute marks that as expected.
[[maybe_unused]] static const char* const VeDfaOceanSiteTables_sccsId =
    "@(#) VELMORAN VeDfaOceanSiteTables.cpp 1.1 08/10/24";

// Each row is name, kind, text and number, and AddVarAtts reads only one of the last two: the text
// for the text and char kinds, the number for the others. TIME values are day counts from 1
// January of VeDfa_k_referenceYear (1950), which matches these units. A valid_max of 90000 days is
// about 246 years past that date.
const std::vector<VeDfaAttributeSpec> VeDfa_k_timeAttributes = {
    {"long_name", VeDfa_k_attText, "time", 0},
    {"standard_name", VeDfa_k_attText, "time", 0},
    {"units", VeDfa_k_attText, "days since 1950-01-01T00:00:00Z", 0},
    {"valid_min", VeDfa_k_attDouble, "", 0.0},
    {"valid_max", VeDfa_k_attDouble, "", 90000.0},
    {"QC_indicator", VeDfa_k_attInt, "", 1},
    {"QC_procedure", VeDfa_k_attInt, "", 1},
    {"uncertainty", VeDfa_k_attText, " ", 0},
    {"comment", VeDfa_k_attText, " ", 0},
    {"axis", VeDfa_k_attText, "T", 0},
};

// DEPTH values are written only when the depths form one axis. When they do not, the depth list
// stays empty, the variable keeps its fill, and the records go by their order in each profile.
const std::vector<VeDfaAttributeSpec> VeDfa_k_depthAttributes = {
    {"long_name", VeDfa_k_attText, "Depth of each measurement", 0},
    {"standard_name", VeDfa_k_attText, "depth", 0},
    {"units", VeDfa_k_attText, "meters", 0},
    {"positive", VeDfa_k_attText, "down", 0},
    {"valid_min", VeDfa_k_attDouble, "", 0.0},
    {"valid_max", VeDfa_k_attDouble, "", 12000.0},
    {"QC_indicator", VeDfa_k_attInt, "", 1},
    {"QC_procedure", VeDfa_k_attInt, "", 1},
    {"uncertainty", VeDfa_k_attText, " ", 0},
    {"comment", VeDfa_k_attText, " ", 0},
    {"axis", VeDfa_k_attText, "Z", 0},
    {"reference", VeDfa_k_attText, "sea_level", 0},
};

// LATITUDE and LONGITUDE are float variables, one cell per profile row. SetProfile writes them
// only when both coordinates of a position are defined.
const std::vector<VeDfaAttributeSpec> VeDfa_k_latitudeAttributes = {
    {"long_name", VeDfa_k_attText, "Latitude of each location", 0},
    {"standard_name", VeDfa_k_attText, "latitude", 0},
    {"units", VeDfa_k_attText, "degrees_north", 0},
    {"valid_min", VeDfa_k_attDouble, "", -90.0},
    {"valid_max", VeDfa_k_attDouble, "", 90.0},
    {"QC_indicator", VeDfa_k_attInt, "", 1},
    {"QC_procedure", VeDfa_k_attInt, "", 1},
    {"uncertainty", VeDfa_k_attText, " ", 0},
    {"comment", VeDfa_k_attText, " ", 0},
    {"axis", VeDfa_k_attText, "Y", 0},
};

// This table has the same layout as the latitude table, with the valid range widened to ±180.
const std::vector<VeDfaAttributeSpec> VeDfa_k_longitudeAttributes = {
    {"long_name", VeDfa_k_attText, "Longitude of each location", 0},
    {"standard_name", VeDfa_k_attText, "longitude", 0},
    {"units", VeDfa_k_attText, "degrees_east", 0},
    {"valid_min", VeDfa_k_attDouble, "", -180.0},
    {"valid_max", VeDfa_k_attDouble, "", 180.0},
    {"QC_indicator", VeDfa_k_attInt, "", 1},
    {"QC_procedure", VeDfa_k_attInt, "", 1},
    {"uncertainty", VeDfa_k_attText, " ", 0},
    {"comment", VeDfa_k_attText, " ", 0},
    {"axis", VeDfa_k_attText, "X", 0},
};

// The fill value 0x80 is -128 as netCDF's signed byte.
const std::vector<VeDfaAttributeSpec> VeDfa_k_flagAttributes = {
    {"long_name", VeDfa_k_attText, "quality flag", 0},
    {"conventions", VeDfa_k_attText, "OceanSites reference table 2", 0},
    {"_FillValue", VeDfa_k_attByte, "", 0x80},
    {"valid_min", VeDfa_k_attByte, "", 0},
    {"valid_max", VeDfa_k_attByte, "", 9},
    {"flag_values", VeDfa_k_attText, "0, 1, 2, 3, 4, 5, 6, 7, 8, 9", 0},
    {"flag_meanings", VeDfa_k_attText,
     "no_qc_performed good_data probably_good_data bad_data_that_are_potentially_correctable bad_data "
     "value_changed not_used nominal_value interpolated_value missing_value",
     0},
};

// The _FillValue here is a char attribute taken from text[0], a blank. SetProfile writes 'R' into
// each cell that a measure reaches. Every other cell keeps the fill value that its column was
// preset to.
const std::vector<VeDfaAttributeSpec> VeDfa_k_dataModeAttributes = {
    {"long_name", VeDfa_k_attText, "method of data processing", 0},
    {"conventions", VeDfa_k_attText, "OceanSITES reference table 5", 0},
    {"flag_values", VeDfa_k_attText, "R, P, D, M", 0},
    {"flag_meanings", VeDfa_k_attText, "realtime post-recovery delayed-mode mixed", 0},
    {"_FillValue", VeDfa_k_attChar, " ", 0},
};

// Only the name and kind of each row are read. AddParameterAtts takes each value from the config
// entry "<lower-case code>.<name>". A missing entry is skipped, except standard_name, which is
// written as empty text with a warning. Byte values keep the low eight bits of atoi, so "300"
// becomes 44.
const std::vector<VeDfaAttributeSpec> VeDfa_k_parameterAttributes = {
    {"long_name", VeDfa_k_attText, "", 0},
    {"standard_name", VeDfa_k_attText, "", 0},
    {"units", VeDfa_k_attText, "", 0},
    {"_FillValue", VeDfa_k_attFloat, "", 0},
    {"QC_procedure", VeDfa_k_attByte, "", 0},
    {"valid_min", VeDfa_k_attFloat, "", 0},
    {"valid_max", VeDfa_k_attFloat, "", 0},
    {"comment", VeDfa_k_attText, "", 0},
    {"sensor_depth", VeDfa_k_attFloat, "", 0},
    {"sensor_mount", VeDfa_k_attText, "", 0},
    {"sensor_orientation", VeDfa_k_attText, "", 0},
    {"ancillary_variables", VeDfa_k_attText, "", 0},
    {"uncertainty", VeDfa_k_attFloat, "", 0},
    {"accuracy", VeDfa_k_attFloat, "", 0},
    {"precision", VeDfa_k_attFloat, "", 0},
    {"resolution", VeDfa_k_attFloat, "", 0},
    {"cell_methods", VeDfa_k_attText, "", 0},
    {"DM_indicator", VeDfa_k_attText, "", 0},
};

// InitAttributes writes, in this order, each name that has a config entry and leaves out the rest.
// ComputeDynamicAttributes adds entries for eleven of these names before InitAttributes runs.
const std::vector<std::string> VeDfa_k_globalAttributes = {
    "data_type", "format_version", "platform_code", "date_update", "institution",
    "site_code", "wmo_platform_code", "source", "history", "data_mode",
    "quality_control_indicator", "quality_index", "references", "comment", "conventions",
    "netcdf_version", "title", "summary", "naming_authority", "id",
    "cdm_data_type", "area", "geospatial_lat_min", "geospatial_lat_max", "geospatial_lon_min",
    "geospatial_lon_max", "geospatial_vertical_min", "geospatial_vertical_max", "time_coverage_start",
    "time_coverage_end", "institution_references", "contact", "author", "data_assembly_center",
    "pi_name", "distribution_statement", "citation", "update_interval", "qc_manual",
};
