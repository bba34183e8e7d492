#include "token_mac.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "batch_worker.h"

namespace cloakwing {
namespace {

Failure mac_failure() { return Failure::internal("the crypto library could not run HMAC-SHA256"); }

class HmacContext {
  public:
    static Result<HmacContext> start(std::span<const std::uint8_t> key) {
        EVP_MAC* hmac = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        EVP_MAC_CTX* context = hmac != nullptr ? EVP_MAC_CTX_new(hmac) : nullptr;
        EVP_MAC_free(hmac);
        char digest[] = "SHA256";
        const OSSL_PARAM params[] = {
            OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
            OSSL_PARAM_construct_end(),
        };
        if (context == nullptr || EVP_MAC_init(context, key.data(), key.size(), params) != 1) {
            EVP_MAC_CTX_free(context);
            return mac_failure();
        }
        return HmacContext(context);
    }
    HmacContext(HmacContext&& other) noexcept : context_(std::exchange(other.context_, nullptr)) {}
    HmacContext& operator=(HmacContext&&) = delete;
    ~HmacContext() { EVP_MAC_CTX_free(context_); }

    bool update(std::span<const std::uint8_t> bytes) {
        return bytes.empty() || EVP_MAC_update(context_, bytes.data(), bytes.size()) == 1;
    }
    Result<TokenMacValue> finish() {
        TokenMacValue value{};
        std::size_t length = 0;
        if (EVP_MAC_final(context_, value.data(), &length, value.size()) != 1 ||
            length != value.size()) {
            return mac_failure();
        }
        return value;
    }

  private:
    explicit HmacContext(EVP_MAC_CTX* context) : context_(context) {}
    EVP_MAC_CTX* context_;
};

class MacHere final : public TokenMac {
  public:
    explicit MacHere(HmacContext context) : context_(std::move(context)) {}
    Status update(std::span<const std::uint8_t> bytes) override {
        if (!context_.update(bytes)) return mac_failure();
        return success();
    }
    Result<TokenMacValue> finish() override { return context_.finish(); }

  private:
    HmacContext context_;
};

// The caller's bytes are gathered into batches of about a megabyte, so the threads meet once
// per batch rather than once per small step.
class MacElsewhere final : public TokenMac {
  public:
    static constexpr std::size_t kBatch = std::size_t{1} << 20;

    explicit MacElsewhere(HmacContext context)
        : context_(std::move(context)), worker_([this](std::span<const std::uint8_t> batch) {
              return context_.update(batch) ? success() : Status(mac_failure());
          }) {}

    Status update(std::span<const std::uint8_t> bytes) override {
        while (!bytes.empty()) {
            if (filling_.capacity() < kBatch) filling_.reserve(kBatch);
            const std::size_t take = std::min(bytes.size(), kBatch - filling_.size());
            // Grown without zeroing, then copied at memcpy's speed rather than a byte at a time.
            const std::size_t used = filling_.size();
            filling_.resize(used + take);
            std::memcpy(filling_.data() + used, bytes.data(), take);
            bytes = bytes.subspan(take);
            if (filling_.size() == kBatch) {
                if (auto status = worker_.hand_over(filling_); !status) return status;
            }
        }
        return success();
    }

    Result<TokenMacValue> finish() override {
        if (!filling_.empty()) {
            if (auto status = worker_.hand_over(filling_); !status) return status.failure();
        }
        // The thread is done with the context once every batch is.
        if (auto status = worker_.finish(); !status) return status.failure();
        return context_.finish();
    }

  private:
    HmacContext context_;
    Batch filling_;       // only the caller's thread touches it
    BatchWorker worker_;  // last, so it stops before the context goes
};

}  // namespace

Result<std::unique_ptr<TokenMac>> TokenMac::start(std::span<const std::uint8_t> signing_key,
                                                  MacPlacement placement) {
    auto context = HmacContext::start(signing_key);
    if (!context) return context.failure();
    if (placement == MacPlacement::other_thread) {
        return std::unique_ptr<TokenMac>(new MacElsewhere(std::move(context).value()));
    }
    return std::unique_ptr<TokenMac>(new MacHere(std::move(context).value()));
}

}  // namespace cloakwing
