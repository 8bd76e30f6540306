// What the real tools say of the program's JSON documents.
#pragma once

#include <string>
#include <vector>

// Each document parses with jq and validates against the shipped schema
// (packaging/pagelore.schema.json) with Debian's python3-jsonschema. Empty when every one
// passes; else what the tools said, naming the document by its index.
std::string json_document_problems(const std::vector<std::string>& documents);

// The same check against another schema file.
std::string json_document_problems(const std::vector<std::string>& documents,
                                   const std::string& schema_path);
