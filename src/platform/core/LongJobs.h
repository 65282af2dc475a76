#pragma once

class QThreadPool;

// The thread pool of long jobs: folder scans and local-copy indexing. Short work (decoding an
// image or a reply) stays on Qt's global pool, so a long job never holds the threads that work
// needs. As many threads as the machine has cores; made on first use.
QThreadPool* longJobPool();
