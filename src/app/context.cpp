/*
 * Builds the application context from generated tables and build constants, on a thread of its own
 * with a larger, fixed stack. The caller blocks until that thread ends, then receives the context
 * or the exception that stopped it. The outermost function turns such exceptions into a panic,
 * since the program cannot start without its context.
 */
#include "app/context.h"

#include <pthread.h>

#include <exception>
#include <system_error>

#include "build_config.h"
#include "logging/panic.h"

namespace tv {

std::unique_ptr<AppContext> build_context() {
  std::vector<std::string> hashes(generated::script_hashes, generated::script_hashes + generated::script_hash_count);
  std::vector<std::string> allowed(generated::permission_names,
                                   generated::permission_names + generated::permission_count);
  return std::unique_ptr<AppContext>(new AppContext{
      .product_name = build::product_name,
      .version = build::version,
      .identifier = build::identifier,
      .window = WindowRecord{},
      .updater_public_key = build::updater_public_key,
      .assets = AssetProvider({generated::asset_table, generated::asset_count}, std::move(hashes)),
      .package = PackageInfo{build::product_name, build::version, build::description},
      .permissions = Permissions(std::move(allowed)),
      .window_icon_rgba = std::span<const unsigned char, 4096>(generated::window_icon_rgba, 4096),
  });
}

namespace {
// Lives on the caller's stack and is shared with the new thread. The join keeps it alive long
// enough and orders the accesses, so it needs no lock.
struct ContextThreadJob {
  const ContextBody* body;
  std::unique_ptr<AppContext> result;
  std::exception_ptr failure;
};

void* context_thread_main(void* raw) {
  auto* job = static_cast<ContextThreadJob*>(raw);
  try {
    job->result = (*job->body)();
  } catch (...) {
    // An exception must not leave a thread's start function, which would end the process, so it is
    // carried to the caller and rethrown there.
    job->failure = std::current_exception();
  }
  return nullptr;
}
}  // namespace

std::unique_ptr<AppContext> run_on_context_thread(const ContextBody& body, ThreadCreate create) {
  ContextThreadJob job{&body, nullptr, nullptr};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, context_thread_stack_size);
  pthread_t thread;
  const int error = create(&thread, &attributes, context_thread_main, &job);
  pthread_attr_destroy(&attributes);
  // pthread functions return their error code rather than setting errno, so the returned value is
  // used directly.
  if (error != 0) throw std::system_error(error, std::generic_category(), "unable to create thread with 8MiB stack");
  // Linux allows 15 characters in a thread name, and this one has exactly 15; a longer one would
  // be refused.
  pthread_setname_np(thread, "context-builder");
  pthread_join(thread, nullptr);
  if (job.failure) std::rethrow_exception(job.failure);
  return std::move(job.result);
}

std::unique_ptr<AppContext> build_context_or_exit(const ContextBody& body, ThreadCreate create) {
  try {
    return run_on_context_thread(body, create);
  } catch (const std::system_error& error) {
    // Must stand before the handler for std::exception, its base class, which would otherwise put
    // the wrong prefix on a thread that failed to start.
    panic(error.what());
  } catch (const std::exception& error) {
    panic(std::string("the generated context panicked while it was being created: ") + error.what());
  }
}

}  // namespace tv
