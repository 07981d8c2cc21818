// Creating and checking overlay stores.
#include "store/lst_file.h"

#include "core/file_system.h"

namespace Tavrik {

namespace {

// Value types of the eight fields, in the order of LstFile::kFieldNames.
constexpr std::array<std::uint8_t, 8> kFieldTypes = {kFieldInt32, kFieldText,  kFieldInt32,
                                                     kFieldBlob,  kFieldInt64, kFieldText,
                                                     kFieldText,  kFieldBlob};

}  // namespace

LstFile::~LstFile() { LstFile::Close(); }

void LstFile::Close()
{
    layer_ = nullptr;
    DataSource::Close();
}

bool LstFile::Create(const std::string& path)
{
    if (!DataSource::Create(path)) {
        RemoveFile(path);
        return false;
    }
    FieldSet fields;
    for (std::size_t i = 0; i < kFieldNames.size(); ++i)
        fields.Add(kFieldNames[i], kFieldTypes[i]);
    layer_ = CreateLayer(std::string(kLayerName), fields, kLayerOverlayTable);
    if (layer_ != nullptr)
        return true;
    Close();
    RemoveFile(path);
    return false;
}

bool LstFile::Open(const std::string& path)
{
    // The overlay code writes a store only after it has marked the file changed, when it is no
    // longer in sync: a store in sync is only read.
    if (!DataSource::OpenToRead(path))
        return false;
    DataLayer* first = LayerAt(0);
    const FieldSet* fields =
        first != nullptr && first->Type() == kLayerOverlayTable ? first->GetFields() : nullptr;
    bool accepted = fields != nullptr;
    for (std::string_view name : kFieldNames)
        accepted = accepted && fields->IndexOf(name) >= 0;
    if (!accepted) {
        Close();
        return false;
    }
    layer_ = first;
    return true;
}

FileCondition CheckLstFile(const std::string& path, int* systemError)
{
    const FileCondition condition = CheckSqliteFile(path, systemError);
    if (condition != FileCondition::kIntact) return condition;
    LstFile store;
    return store.Open(path) ? FileCondition::kIntact : FileCondition::kDamaged;
}

}  // namespace Tavrik
