/*
 * Each document goes into its own numbered temporary file and through jq, then one run of the
 * schema checker takes all the files, and the complaints of both add up in one string that the
 * fixture expects to be empty at teardown.
 */
#include "tests/support/json_documents.h"

#include "tests/support/run_process.h"
#include "tests/support/temp_dir.h"

std::string json_document_problems(const std::vector<std::string>& documents) {
    return json_document_problems(
        documents, std::string(PAGELORE_SOURCE_DIR) + "/packaging/pagelore.schema.json");
}

std::string json_document_problems(const std::vector<std::string>& documents,
                                   const std::string& schema_path) {
    TempDir dir;
    // Debian's interpreter by its path: another python3 first on PATH may lack the module.
    std::vector<std::string> validate{
        "/usr/bin/python3",
        std::string(PAGELORE_SOURCE_DIR) + "/tests/support/check_json_schema.py", schema_path};
    std::string problems;
    for (std::size_t i = 0; i < documents.size(); ++i) {
        std::string file = dir / ("document-" + std::to_string(i) + ".json");
        write_text_file(file, documents[i]);
        validate.push_back(file);
        // The filter "empty" prints nothing for input that parses, so the exit status decides.
        ProcessResult jq = run_process({"/usr/bin/jq", "empty", file});
        if (jq.status != 0)
            problems += "jq refuses document " + std::to_string(i) + ": " + jq.err + jq.out;
    }
    // Files jq refused are still in this list, so one document can be reported twice.
    ProcessResult schema = run_process(validate);
    if (schema.status != 0) problems += schema.out + schema.err;
    return problems;
}

// The reference is to the caller's argument, not the stored copy, so later growth of the vector
// cannot invalidate it.
const std::string& SchemaCheckedTest::keep(const std::string& document) {
    documents.push_back(document);
    return document;
}

void SchemaCheckedTest::TearDown() {
    if (documents.empty()) return;
    EXPECT_EQ(json_document_problems(documents), "");
}
