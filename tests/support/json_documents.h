// What the real tools say of the program's JSON documents.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

// Each document parses with jq and validates against the shipped schema
// (packaging/pagelore.schema.json) with Debian's python3-jsonschema. Empty when every one
// passes; else what the tools said, naming the document by its index.
std::string json_document_problems(const std::vector<std::string>& documents);

// The same check against another schema file.
std::string json_document_problems(const std::vector<std::string>& documents,
                                   const std::string& schema_path);

// A test that makes JSON documents hands each one to keep(); when it ends, all of them are
// checked as json_document_problems checks them, in one run of the tools, so that no document
// the suite makes goes unchecked.
struct SchemaCheckedTest : ::testing::Test {
    std::vector<std::string> documents;  // in the order kept

    // Returns document itself, for reading it back.
    const std::string& keep(const std::string& document);
    void TearDown() override;
};
