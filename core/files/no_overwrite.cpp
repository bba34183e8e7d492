#include "core/files/no_overwrite.h"

#include <string>

namespace cloakwing {

namespace {

class NamingCategory final : public std::error_category {
  public:
    const char* name() const noexcept override { return "naming"; }
    std::string message(int value) const override {
        switch (static_cast<NamingError>(value)) {
            case NamingError::temporary_left:
                return "its temporary file could not be removed";
            case NamingError::name_taken_meanwhile:
                return "another program saved a file under that name meanwhile";
        }
        return "naming failed";
    }
};

}  // namespace

std::error_code make_error_code(NamingError error) {
    static const NamingCategory category;
    return {static_cast<int>(error), category};
}

// EPERM too: a VM shared folder says "Operation not permitted" for a hard link it cannot
// make, and a FUSE mount for a rename flag it does not know.
bool is_unsupported(std::error_code error) {
    return error.category() == std::generic_category() &&
           (error == std::errc::invalid_argument || error == std::errc::function_not_supported ||
            error == std::errc::operation_not_supported || error == std::errc::not_supported ||
            error == std::errc::operation_not_permitted);
}

}  // namespace cloakwing
