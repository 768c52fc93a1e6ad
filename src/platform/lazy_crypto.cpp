// OpenSSL's crypto library, opened on first use (see lazy_library.h).
#include "platform/lazy_library.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

// Binds HLT_FORWARD to the crypto library's file name, so each line below only gives the result
// type, the function name, the parameter list and the argument list.
#define CRYPTO_FORWARD(result, name, params, args) \
    HLT_FORWARD(HLT_SONAME_CRYPTO, result, name, params, args)

// Each definition keeps the exact name and signature of the OpenSSL header declaration, so callers
// use the usual OpenSSL calls; a parameter list that differs from the header conflicts with it and
// fails to compile. Because the library is not linked, every OpenSSL function the program calls
// needs its own line here. The library is opened by the first call of any of these functions. A
// library or symbol that cannot be found makes that first call throw std::runtime_error.
CRYPTO_FORWARD(int, CRYPTO_memcmp, (const void* a, const void* b, size_t len), (a, b, len))
CRYPTO_FORWARD(EVP_CIPHER_CTX*, EVP_CIPHER_CTX_new, (void), ())
CRYPTO_FORWARD(void, EVP_CIPHER_CTX_free, (EVP_CIPHER_CTX * ctx), (ctx))
CRYPTO_FORWARD(int, EVP_CIPHER_CTX_ctrl, (EVP_CIPHER_CTX * ctx, int type, int arg, void* ptr),
               (ctx, type, arg, ptr))
CRYPTO_FORWARD(int, EVP_EncryptInit_ex,
               (EVP_CIPHER_CTX * ctx, const EVP_CIPHER* cipher, ENGINE* impl,
                const unsigned char* key, const unsigned char* iv),
               (ctx, cipher, impl, key, iv))
CRYPTO_FORWARD(int, EVP_EncryptUpdate,
               (EVP_CIPHER_CTX * ctx, unsigned char* out, int* outl, const unsigned char* in,
                int inl),
               (ctx, out, outl, in, inl))
CRYPTO_FORWARD(int, EVP_EncryptFinal_ex, (EVP_CIPHER_CTX * ctx, unsigned char* out, int* outl),
               (ctx, out, outl))
CRYPTO_FORWARD(int, EVP_DecryptInit_ex,
               (EVP_CIPHER_CTX * ctx, const EVP_CIPHER* cipher, ENGINE* impl,
                const unsigned char* key, const unsigned char* iv),
               (ctx, cipher, impl, key, iv))
CRYPTO_FORWARD(int, EVP_DecryptUpdate,
               (EVP_CIPHER_CTX * ctx, unsigned char* out, int* outl, const unsigned char* in,
                int inl),
               (ctx, out, outl, in, inl))
CRYPTO_FORWARD(int, EVP_DecryptFinal_ex, (EVP_CIPHER_CTX * ctx, unsigned char* out, int* outl),
               (ctx, out, outl))
CRYPTO_FORWARD(const EVP_CIPHER*, EVP_aes_256_gcm, (void), ())
CRYPTO_FORWARD(const EVP_MD*, EVP_sha256, (void), ())
CRYPTO_FORWARD(unsigned char*, HMAC,
               (const EVP_MD* md, const void* key, int key_len, const unsigned char* data,
                size_t data_len, unsigned char* out, unsigned int* out_len),
               (md, key, key_len, data, data_len, out, out_len))
CRYPTO_FORWARD(int, PKCS5_PBKDF2_HMAC,
               (const char* pass, int passlen, const unsigned char* salt, int saltlen, int iter,
                const EVP_MD* digest, int keylen, unsigned char* out),
               (pass, passlen, salt, saltlen, iter, digest, keylen, out))
CRYPTO_FORWARD(int, RAND_bytes, (unsigned char* buf, int num), (buf, num))
