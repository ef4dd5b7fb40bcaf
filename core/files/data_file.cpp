// A data file of its own holds it in a BlockFile that holds nothing else, so any number serves.
#include "core/files/data_file.h"

namespace vrlx {

namespace {

constexpr int kOwnNumber = 1;

} // namespace

DataFile::DataFile(FileSystem& file_system, const FoundFile& file, CallSite site)
    : m_own_files(std::make_unique<BlockFile>(file_system))
    , m_files(*m_own_files)
    , m_number(kOwnNumber)
{
    m_files.reopen_binary(file, m_number, site);
}

} // namespace vrlx
