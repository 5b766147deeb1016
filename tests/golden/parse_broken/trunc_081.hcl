/**
 * Copyright 2022 Google LLC
 *
 * Licensed under the Apache License, Version